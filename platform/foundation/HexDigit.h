#pragma once
// Reading hexadecimal digits, as percent-escapes and hex-written keys use them.

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character.
int hexDigitValue(char c);
