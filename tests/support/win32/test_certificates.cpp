// The certificates as tests/wine/with-test-certificates made them for the run: a Windows test
// cannot run the script that makes them.
#include "test_certificates.h"

#include "windows_api.h"

namespace {

std::string Environment(const char* name) {
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? value : "";
}

} // namespace

// Only the script's own: dated now, of the test CA of the default name.
TestCertificates::TestCertificates(const std::vector<std::string>& addresses,
                                   std::int64_t atSeconds, const std::string& caName) {
    std::string wanted;
    for (const std::string& address : addresses)
        wanted += (wanted.empty() ? "" : ",") + address;
    const std::string directory = Environment("CHRONEX_TEST_CERTIFICATES");
    if (atSeconds != 0 || !caName.empty())
        m_error = "certificates of another date or CA are not made under Wine";
    else if (directory.empty())
        m_error = "no certificates: run under tests/wine/with-test-certificates " + wanted;
    else if (Environment("CHRONEX_TEST_CERTIFICATE_ADDRESSES") != wanted)
        m_error = "the certificates were made for other addresses than " + wanted;
    else
        m_directory = "Z:" + directory; // Wine's drive Z: is the root directory
}

TestCertificates::~TestCertificates() = default;
