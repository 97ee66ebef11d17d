#include "tls/parsed_chain.h"

std::shared_ptr<const ParsedChain> ParsedChain::Of(X509* server, STACK_OF(X509) * sent) {
    STACK_OF(X509)* others = sk_X509_new_null();
    if (others == nullptr || X509_up_ref(server) != 1) {
        sk_X509_free(others);
        return nullptr;
    }
    // Owned from here on, whatever fails next.
    const std::shared_ptr<const ParsedChain> chain(new ParsedChain(server, others));
    for (int i = 0; i < sk_X509_num(sent); ++i) {
        X509* other = sk_X509_value(sent, i);
        if (X509_cmp(other, server) == 0)
            continue;
        if (X509_up_ref(other) != 1)
            return nullptr;
        if (sk_X509_push(others, other) == 0) {
            X509_free(other);
            return nullptr;
        }
    }
    return chain;
}

ParsedChain::~ParsedChain() {
    X509_free(m_server);
    sk_X509_pop_free(m_sent, X509_free);
}
