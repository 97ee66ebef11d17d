#include "json_addresses.h"

#include <regex>

std::vector<std::string> JsonAddresses(const std::string& json) {
    const std::regex address(R"re("address":"([0-9a-f.:]+)")re");
    std::vector<std::string> found;
    for (std::sregex_iterator i(json.begin(), json.end(), address), end; i != end; ++i)
        found.push_back((*i)[1]);
    return found;
}
