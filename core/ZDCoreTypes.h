// Constants shared by the CF function families of the core library.
#pragma once

// Index of a failed search in arrays, and location of a failed string search.
#define ZD_NOT_FOUND 0x7fffffff

// Foundation-style encoding numbers; converted to CF encodings before each call.
#define ZD_ASCII_STRING_ENCODING 1
#define ZD_UTF8_STRING_ENCODING 4
