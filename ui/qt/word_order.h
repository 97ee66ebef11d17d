// The order of a sorted list as the desktop's own sorted lists keep it ("word sort"): case
// does not count, and hyphens and apostrophes count only between texts that are otherwise
// equal, so that "time.nist.gov" comes before "time-a-g.nist.gov".
#pragma once

class QString;

// Negative, zero or positive as a sorts before, with or after b.
int CompareWords(const QString& a, const QString& b);
