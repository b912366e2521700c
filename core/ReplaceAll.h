// Replace-all for narrow and wide strings alike.
#pragma once

#include <string>

// Replaces every occurrence of target in text, left to right, never searching
// the inserted replacement again; an empty target replaces nothing. Gives the
// number of replacements.
template <typename Char>
int ReplaceAll(std::basic_string<Char>& text, const std::basic_string<Char>& target,
               const std::basic_string<Char>& replacement) {
    if (target.empty())
        return 0;
    int count = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t found = text.find(target, pos);
        if (found == std::basic_string<Char>::npos)
            break;
        text.replace(found, target.size(), replacement);
        count++;
        pos = found + replacement.size();
    }
    return count;
}
