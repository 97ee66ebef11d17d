#include "tls/nts_query.h"

// The TLS layer is linked into the programs: nothing to load.
void PrepareNts() {}
