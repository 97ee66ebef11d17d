// The public servers of authenticated time (NTS) that the dialog's list offers, in the order in
// which they are asked to witness a far-off clock's time: one of each operator first. TimeNL's
// by the names of its NTS service; PTB's fourth at a site apart from the other three.
#pragma once

inline constexpr const char* publicNtsServers[] = {
    "time.cloudflare.com", "nts.netnod.se",   "ptbtime1.ptb.de", "ntppool1.time.nl",
    "ptbtime2.ptb.de",     "ptbtime3.ptb.de", "ptbtime4.ptb.de", "ntppool2.time.nl",
};
