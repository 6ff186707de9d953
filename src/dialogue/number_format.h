#pragma once

#include <string>
#include <string_view>

#include "dialogue/edit_descriptors.h"

namespace pctdiff {

// Automatic number formats. A chosen format is a 10-character text such as
// "(0PF12. 4)", "(1PE12. 5)" or "(I12)     ".

// Format for one value with field width NWIDTH (3..40) and NSIG significant
// digits (1..NWIDTH-2; more than 6 count as 6).
void FMTX(std::string& FMT, float VALUE, int NWIDTH, int NSIG);

// Format for the part of the NRA by NCA matrix A (leading dimension LDA)
// selected by ITRING. NWIDTH > 0 is the width, NWIDTH < 0 asks for at most
// |NWIDTH|; NSIG > 0 asks for the W behaviour (integer detection, trailing
// zeros dropped), NSIG < 0 for the V behaviour.
void FMTRR(
    std::string& FMT, int NRA, int NCA, const float* A, int LDA, int ITRING, int NWIDTH, int NSIG);

// The descriptor of a chosen format ("(0PF12. 4)", "(1PE12. 5)", "(I12)");
// blanks are insignificant.
EditDescriptor descriptorOfChosenFormat(std::string_view FMT);

// String-to-integer conversion used when reading the numbers inside a
// format. Blanks are ignored; an optional sign may lead. Records a terminal
// error when STR cannot be converted: code 4 when it holds no digits where
// the number should start, code 1 for a nonnumeric character after the
// digits, code 2 when the value exceeds the 32-bit range. NUM is left
// unchanged on failure.
void CVTSI(std::string_view STR, int& NUM);

// The text of one printed value under a descriptor, NaN and infinities
// following display option IOPT4 (0..3) of the printers: w characters.
std::string valueText(float value, const EditDescriptor& descriptor, int displayOption);

}  // namespace pctdiff
