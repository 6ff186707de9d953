#pragma once

#include <string>

#include "plot/plot_pages.h"

namespace pctdiff::plot {

// The page as it is drawn: without the values that are not finite numbers,
// which have no place on it. A curve ends before its first step with such
// a time or value, and its band goes with it (the whole band when its
// limits are not one per step); a censoring time or a percentile time that
// is not finite is not drawn, nor is a chord with such an end, nor an
// at-risk time (with the groups' counts at it). A statistic piece with an
// undefined value (NaN) is a gap like an infinite one, one with an
// undefined start is dropped, an undefined end (or one before the last
// start) is the last start, and a full range with an undefined end is
// [first start, end]. An
// interval with such a limit is not drawn, nor is a summary point whose
// level is one; a difference that is not finite counts as none (a summary
// point keeps its level). The difference and the critical values of a
// statistic, when not finite, are left out when drawn, and so are an RMST
// page's horizon and restricted means (with the shading and the line at
// the horizon). In the texts, each
// byte that is not part of a well-formed UTF-8 sequence, and each
// noncharacter (U+FDD0 to U+FDEF, U+FFFE and U+FFFF of every plane), is
// replaced by U+FFFD, since cairo draws only UTF-8 characters.
Page drawnPage(const Page& page);

// `text` with each byte that is not part of a well-formed UTF-8 sequence,
// and each noncharacter, replaced by U+FFFD, as drawnPage cleans the texts
// of a page.
std::string readableUtf8(const std::string& text);

}  // namespace pctdiff::plot
