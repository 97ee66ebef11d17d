// A server's chain as OpenSSL parsed it in the handshake, kept beside its DER so that judging
// it, then and at another time, need not parse it again (with OpenSSL 3 each certificate's key
// costs about as much to parse as a signature to check).
#pragma once

#include <memory>
#include <openssl/x509.h>

class ParsedChain {
public:
    // The server's certificate and the others sent with it, any copy of the server's own left
    // out, each held by a reference of the chain's own; nullptr where memory ran out.
    static std::shared_ptr<const ParsedChain> Of(X509* server, STACK_OF(X509) * sent);
    ~ParsedChain();
    ParsedChain(const ParsedChain&) = delete;
    ParsedChain& operator=(const ParsedChain&) = delete;

    X509* Server() const { return m_server; }
    STACK_OF(X509) * Sent() const { return m_sent; }

private:
    ParsedChain(X509* server, STACK_OF(X509) * sent) : m_server(server), m_sent(sent) {}

    X509* m_server;
    STACK_OF(X509) * m_sent;
};
