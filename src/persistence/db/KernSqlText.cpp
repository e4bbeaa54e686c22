/*
 * Rewrites a statement text so that its named markers become "?" and records which parameter each
 * marker stands for. The scan goes once from left to right and copies literals, quoted names and
 * comments unchanged. Two small helpers join statement lines and test a name. Nothing is kept
 * between calls.
 */
#include "persistence/db/KernSqlText.h"

#include <algorithm>
#include <cctype>

#include "base/Text.h"

namespace kalmor {

// For "SELECT :a, ?, :A" the result is "SELECT ?, ?, ?" with Names {"a", ""} and Positions {0, 1,
// 0}: the third marker reuses slot 0.
TKernSqlParamText ParseSqlParams(const std::string& sql) {
    TKernSqlParamText result;
    std::string& out = result.Sql;
    out.reserve(sql.size());
    auto isNameStart = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    // A doubled quote stays inside the literal: in 'it''s' both middle quotes are
                    // skipped and the scan goes on to the last one.
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed literal leaves j at the text's size; the limit keeps end from passing
            // it.
            const size_t end = std::min(j + 1, sql.size());
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // Without a line break find answers npos, the largest size_t, so the comment runs to
            // the end of the text.
            const size_t end = std::min(sql.find('\n', i), sql.size());
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            end = end == std::string::npos ? sql.size() : end + 2;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '?') {
            result.Names.emplace_back();
            result.Positions.push_back(static_cast<int32_t>(result.Names.size() - 1));
            out += '?';
            ++i;
        } else if (c == ':' && i + 1 < sql.size() && isNameStart(sql[i + 1])) {
            size_t j = i + 1;
            while (j < sql.size() && isNameChar(sql[j])) ++j;
            const std::string name = sql.substr(i + 1, j - i - 1);
            int32_t slot = -1;
            // Empty names belong to "?" markers, which are never shared.
            for (size_t k = 0; k < result.Names.size(); ++k)
                if (!result.Names[k].empty() && text::SameText(result.Names[k], name)) slot = static_cast<int32_t>(k);
            if (slot < 0) {
                result.Names.push_back(name);
                slot = static_cast<int32_t>(result.Names.size() - 1);
            }
            result.Positions.push_back(slot);
            out += '?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return result;
}

std::string JoinSqlLines(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) s += '\n';
        s += lines[i];
    }
    return s;
}

// "RDB$DATABASE" passes; "_ID", "1A" and an empty name do not.
bool IsPlainIdentifier(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    });
}

}  // namespace kalmor
