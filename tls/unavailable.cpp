#include "tls/nts_query.h"

// A build without a TLS library: authenticated time cannot be had.
BOOL PrepareNtsQueries(const NtsKeServer&, DWORD, std::vector<NtsQuery>&, std::string&) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
