// Servers of authenticated time of operators of their own, for the checks of a clock too far off
// for their certificates: chronyd serving NTS on a loopback address each, its clock shifted as
// asked, with a certificate of a test CA of its own dated around its own time; and one file that
// trusts every operator's CA.
#pragma once

#include "chrony_server.h"
#include "test_certificates.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct NtsOperator {
    std::string address;
    std::int64_t shiftSeconds = 0; // the server's clock ahead of the machine's (behind if < 0)
    // Its certificate (valid for two days) dated as if made this many seconds from now, when not
    // by its own clock.
    std::optional<std::int64_t> certificateShift = std::nullopt;
    // Its certificate's names besides localhost and the address.
    std::vector<std::string> names = {};
};

class NtsOperators {
public:
    explicit NtsOperators(const std::vector<NtsOperator>& operators);
    ~NtsOperators();
    NtsOperators(const NtsOperators&) = delete;
    NtsOperators& operator=(const NtsOperators&) = delete;

    // Empty once every server serves; else what went wrong.
    const std::string& Error() const { return m_error; }
    // The CA of every operator, in one file.
    const std::string& CaFile() const { return m_caFile; }

private:
    std::vector<std::unique_ptr<TestCertificates>> m_certificates;
    std::vector<std::unique_ptr<ChronyServer>> m_servers;
    std::string m_caFile;
    std::string m_error;
};
