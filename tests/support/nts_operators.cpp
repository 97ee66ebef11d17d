#include "nts_operators.h"

#include <cstdio>
#include <fstream>
#include <sstream>

NtsOperators::NtsOperators(const std::vector<NtsOperator>& operators) {
    std::ostringstream cas;
    for (const NtsOperator& o : operators) {
        std::vector<std::string> names = {o.address};
        names.insert(names.end(), o.names.begin(), o.names.end());
        auto certificates = std::make_unique<TestCertificates>(
            names, o.certificateShift.value_or(o.shiftSeconds), "Chronex test CA " + o.address);
        if (!certificates->Error().empty()) {
            m_error = certificates->Error();
            return;
        }
        cas << std::ifstream(certificates->CaFile()).rdbuf();
        char shift[32] = "";
        if (o.shiftSeconds != 0)
            std::snprintf(shift, sizeof shift, "%+lld", static_cast<long long>(o.shiftSeconds));
        m_servers.push_back(
            std::make_unique<ChronyServer>(o.address, shift, certificates->Server()));
        m_certificates.push_back(std::move(certificates));
        if (!m_servers.back()->Ready()) {
            m_error = "chronyd on " + o.address + " does not serve:\n" + m_servers.back()->Log();
            return;
        }
    }
    // Beside the first operator's CA, and removed with it.
    if (m_certificates.empty())
        return;
    m_caFile = m_certificates.front()->CaFile() + ".all";
    if (!(std::ofstream(m_caFile) << cas.str()))
        m_error = "cannot write " + m_caFile;
}

NtsOperators::~NtsOperators() {
    m_servers.clear(); // before their certificates go
}
