// The addresses (IPv4 or IPv6) a chronex-sync --query --json answer names: the answer's, then
// each sample's.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> JsonAddresses(const std::string& json);
