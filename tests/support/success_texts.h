// The success text for every second in a span: a synchronisation that ran in that span must
// return one of them, made by the C runtime's breakdown of the same second.
#pragma once

#include "sync/status_text.h"

#include <ctime>
#include <string>
#include <vector>

inline std::vector<std::wstring> SuccessTextsBetween(std::time_t first, std::time_t last) {
    std::vector<std::wstring> texts;
    for (std::time_t t = first; t <= last; ++t) {
        std::tm local{};
        ::localtime_r(&t, &local);
        texts.push_back(SuccessText(local));
    }
    return texts;
}
