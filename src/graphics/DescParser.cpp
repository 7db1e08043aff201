/*
 * Splits descriptor text into commands, parses each into a tree of words and nested lists, and
 * converts such trees into strings, numbers and plain lists. LoadDescriptor cuts the character
 * stream into one command at a time and hands it to ParseCommand, which builds the tree through
 * ParseList and passes it to HandleCommand. The DataTo functions and Dereference resolve names
 * against mDefineMap, which SetDefine fills, so a name must be defined before it is looked up. A
 * list owns its elements and the map owns its values, so what goes from one to the other is
 * duplicated.
 */
#include "graphics/DescParser.h"

#include "base/StringUtils.h"

namespace {

// A list counts as one element plus its contents, so (1, (2, 3)) gives 5. DereferenceInto charges
// this number against its budget.
std::size_t CountElements(const DataElement* e) {
    if (!e->mIsList)
        return 1;
    std::size_t n = 1;
    for (const DataElement* c : static_cast<const ListDataElement*>(e)->mElementVector)
        n += CountElements(c);
    return n;
}

bool IsQuote(wchar_t c) { return c == L'\'' || c == L'"'; }

} // namespace

// Deep copy: each list deletes its own elements, so two lists must not share a pointer.
ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true) {
    mElementVector.reserve(other.mElementVector.size());
    for (const DataElement* e : other.mElementVector)
        mElementVector.push_back(e->Duplicate());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other) {
    if (this == &other)
        return *this;
    // The copy is built before Clear because other may be nested inside this list, and clearing
    // first would delete it before it was read.
    std::vector<DataElement*> copy;
    copy.reserve(other.mElementVector.size());
    for (const DataElement* e : other.mElementVector)
        copy.push_back(e->Duplicate());
    Clear();
    mElementVector = std::move(copy);
    return *this;
}

ListDataElement::~ListDataElement() { Clear(); }

void ListDataElement::Clear() {
    for (DataElement* e : mElementVector)
        delete e;
    mElementVector.clear();
}

// Lists come out in parentheses with ", " between elements, as in (1, (2, 3)). Words keep the
// quotes they were stored with, and null gives an empty string.
std::wstring DataElementToString(const DataElement* e) {
    if (!e)
        return {};
    if (!e->mIsList)
        return static_cast<const SingleDataElement*>(e)->mString;
    std::wstring s = L"(";
    const auto& v = static_cast<const ListDataElement*>(e)->mElementVector;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0)
            s += L", ";
        s += DataElementToString(v[i]);
    }
    return s + L")";
}

// Strips the enclosing quotes and turns a doubled quote into one: 'it''s' becomes it's, because
// the second of two adjacent quotes is kept. Text that does not begin with a quote is returned
// unchanged, and the other kind of quote inside is ordinary text.
std::wstring UnquoteString(const std::wstring& s) {
    if (s.empty() || !IsQuote(s[0]))
        return s;
    wchar_t q = s[0];
    std::wstring out;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != q || (i > 0 && s[i - 1] == q))
            out += s[i];
    return out;
}

// Only the first character decides between a literal and a name to look up. Thus -abc counts as
// immediate, while .5 is treated as a name.
bool IsImmediateValue(const std::wstring& s) {
    if (s.empty())
        return false;
    wchar_t c = s[0];
    return (c >= L'0' && c <= L'9') || c == L'-' || c == L'+' || IsQuote(c);
}

DescParser::DescParser() = default;

DescParser::~DescParser() {
    for (auto& [name, value] : mDefineMap)
        delete value;
}

// Takes ownership of value and stores it under the upper-cased name, so lookups ignore case. An
// earlier value of that name is deleted first; value must therefore not be the object already
// stored there.
void DescParser::SetDefine(const std::wstring& name, DataElement* value) {
    std::wstring key = MakeUpper(name);
    auto it = mDefineMap.find(key);
    if (it != mDefineMap.end()) {
        delete it->second;
        mDefineMap.erase(it);
    }
    mDefineMap[key] = value;
}

bool DescParser::LoadDescriptor(const std::string& fileName) {
    if (!OpenFile(fileName))
        return false;
    // Holds the first character of the next command when an unindented line ended the current one,
    // since that character has already been read.
    bool haveCarry = false;
    wchar_t carry = 0;
    for (;;) {
        bool atLineStart = true, indented = false, inComment = false, inSingle = false, inDouble = false;
        bool escape = false, last = false;
        mCurrentCommand.clear();
        // Inside quotes a backslash is held back until the next character is known, then written
        // out with it. ParseList is the one that removes it, so the command text must still
        // contain it.
        auto append = [&](wchar_t c) {
            if (escape) {
                mCurrentCommand += L'\\';
                escape = false;
            }
            mCurrentCommand += c;
        };
        for (;;) {
            wchar_t c;
            if (haveCarry) {
                c = carry;
                haveCarry = false;
            } else if (!ReadChar(c)) {
                last = true;
                break;
            }
            if (c == L'\r')
                continue;
            if ((c == L' ' || c == L'\t') && atLineStart)
                indented = true;
            // Leading blanks and empty lines are dropped here. Words on separate lines still stay
            // apart, because the newline ending the previous line was appended to the command.
            if (atLineStart) {
                if (c == L' ' || c == L'\t' || c == L'\n')
                    continue;
                // With this flag, a line starting in the first column begins a new command and
                // indented lines continue the current one. The check for an empty command lets the
                // carried character through on the next pass instead of ending that command too.
                if ((mCmdSepFlags & CMDSEP_NO_INDENT) && !indented && !mCurrentCommand.empty()) {
                    carry = c;
                    haveCarry = true;
                    break;
                }
                // A # opens a comment only as the first non-blank character of a line or of a new
                // command; elsewhere it is ordinary text.
                if (c == L'#')
                    inComment = true;
                atLineStart = false;
            }
            if (c == L'\n') {
                indented = false;
                atLineStart = true;
                if (inComment)
                    inComment = false;
                else
                    append(c);
                continue;
            }
            if (inComment)
                continue;
            bool quoted = inSingle || inDouble;
            // Outside quotes the backslash goes straight into the command. Inside them the first
            // one is held and a second writes both, so the pair reaches ParseList as an escaped
            // backslash.
            if (c == L'\\') {
                if (!quoted) {
                    append(c);
                } else if (escape) {
                    mCurrentCommand += L"\\\\";
                    escape = false;
                } else {
                    escape = true;
                }
            } else if (c == L'\'') {
                if (inDouble) {
                    append(c);
                } else if (escape) {
                    mCurrentCommand += L"\\'";
                    escape = false;
                } else {
                    inSingle = !inSingle;
                    append(c);
                }
            } else if (c == L'"') {
                if (inSingle) {
                    append(c);
                } else if (escape) {
                    mCurrentCommand += L"\\\"";
                    escape = false;
                } else {
                    inDouble = !inDouble;
                    append(c);
                }
            } else if (c == L';' && !quoted && (mCmdSepFlags & CMDSEP_SEMICOLON)) {
                break;
            } else {
                append(c);
            }
        }
        if (!mCurrentCommand.empty()) {
            if (!ParseCommand(mCurrentCommand)) {
                mCurrentCommand.clear();
                return false;
            }
        }
        mCurrentCommand.clear();
        if (last)
            return !HasFailed();  // an illegal character ends the input with an error
    }
}

// A command of nothing but separators succeeds without reaching HandleCommand. The words are freed
// on return, so a handler that wants to keep an element must duplicate it.
bool DescParser::ParseCommand(const std::wstring& text) {
    ListDataElement words;
    if (!ParseToList(text, &words, false, nullptr))
        return false;
    if (words.mElementVector.empty())
        return true;
    if (words.mElementVector[0]->mIsList) {
        SetError(L"Missing Command");
        return false;
    }
    return HandleCommand(words);
}

// When position is given, parsing starts there and leaves it just after the last character read,
// which is the closing parenthesis if expectListEnd is set. With null, the whole text is parsed
// from the start.
bool DescParser::ParseToList(const std::wstring& text, ListDataElement* list, bool expectListEnd, int* position) {
    int local = 0;
    return ParseList(text, list, expectListEnd, position ? *position : local, 0);
}

// Handles one nesting level and calls itself for each opening parenthesis, sharing position so
// that the outer level resumes after the inner list. On failure, list keeps the elements parsed so
// far and its owner frees them.
bool DescParser::ParseList(const std::wstring& text, ListDataElement* list, bool expectListEnd, int& position,
                           int depth) {
    if (depth > kMaxListDepth) {
        SetError(L"List Nesting Too Deep");
        return false;
    }
    bool inSingle = false, inDouble = false, escape = false;
    SingleDataElement* word = nullptr;
    // A word is created at its first character and put in the list at once, so repeated separators
    // produce no empty words: "a,, b" gives two elements.
    auto append = [&](wchar_t c) {
        if (!word) {
            word = new SingleDataElement();
            list->mElementVector.push_back(word);
        }
        word->mString += c;
    };
    while (position >= 0 && static_cast<std::size_t>(position) < text.size()) {
        wchar_t c = text[static_cast<std::size_t>(position++)];
        // The character after a backslash is taken literally, so an escaped quote, parenthesis or
        // space neither toggles quoting nor ends the word.
        if (escape) {
            escape = false;
            append(c);
        } else if (c == L'\'' && !inDouble) {
            inSingle = !inSingle;
            append(c);
        } else if (c == L'"' && !inSingle) {
            inDouble = !inDouble;
            append(c);
        } else if (c == L'\\') {
            escape = true;
        } else if (inSingle || inDouble) {
            append(c);
        } else if (c == L')') {
            if (expectListEnd)
                return true;
            SetError(L"Unexpected List End");
            return false;
        } else if (c == L'(') {
            // A parenthesis must not touch the word before it: "a(b)" is an error, "a (b)" is a
            // word and a list.
            if (word) {
                SetError(L"Unexpected List Start");
                return false;
            }
            auto* sub = new ListDataElement();
            if (!ParseList(text, sub, true, position, depth + 1)) {
                delete sub;
                return false;
            }
            list->mElementVector.push_back(sub);
        } else if (c == L' ' || c == L'\t' || c == L'\n' || c == L',') {
            word = nullptr;
        } else {
            append(c);
        }
    }
    if (inSingle) {
        SetError(L"Unterminated Single Quotes");
        return false;
    }
    if (inDouble) {
        SetError(L"Unterminated Double Quotes");
        return false;
    }
    if (expectListEnd) {
        SetError(L"Unterminated List");
        return false;
    }
    return true;
}

DataElement* DescParser::FindDefine(const std::wstring& name) {
    auto it = mDefineMap.find(MakeUpper(name));
    return it == mDefineMap.end() ? nullptr : it->second;
}

// Source and dest must be different lists, since dest is emptied first. One budget covers the
// whole result, nested lists included.
bool DescParser::Dereference(ListDataElement* source, ListDataElement* dest) {
    dest->Clear();
    std::size_t budget = kMaxElements;
    return DereferenceInto(source, dest, budget, 0);
}

bool DescParser::DereferenceInto(ListDataElement* source, ListDataElement* dest, std::size_t& budget, int depth) {
    auto spend = [&](std::size_t n) {
        // Comparing before subtracting keeps the unsigned budget from wrapping round to a huge
        // value.
        if (n > budget) {
            SetError(L"List Too Large");
            return false;
        }
        budget -= n;
        return true;
    };
    if (depth > kMaxListDepth) {
        SetError(L"List Nesting Too Deep");
        return false;
    }
    for (DataElement* e : source->mElementVector) {
        if (e->mIsList) {
            if (!spend(1))
                return false;
            // The new list joins dest before it is filled, so dest owns it even if the recursion
            // fails.
            auto* sub = new ListDataElement();
            dest->mElementVector.push_back(sub);
            if (!DereferenceInto(static_cast<ListDataElement*>(e), sub, budget, depth + 1))
                return false;
            continue;
        }
        const std::wstring& w = static_cast<SingleDataElement*>(e)->mString;
        if (w.empty())
            continue;
        if (!spend(1))
            return false;
        if (IsQuote(w[0])) {
            dest->mElementVector.push_back(new SingleDataElement(UnquoteString(w)));
        } else if (IsImmediateValue(w)) {
            dest->mElementVector.push_back(new SingleDataElement(w));
        } else {
            DataElement* value = FindDefine(w);
            if (!value) {
                SetError(L"Unable to Dereference \"" + w + L"\"");
                return false;
            }
            // One element was already charged above, so only the rest is added: a define holding
            // (1, 2) counts 3 and costs 1 + 2. Charging before Duplicate stops an oversized copy
            // from being made. Names inside the copied value are not looked up again.
            if (!spend(CountElements(value) - 1))
                return false;
            dest->mElementVector.push_back(value->Duplicate());
        }
    }
    return true;
}

// An unknown name is not an error here: the word itself, unquoted, becomes the result. A list,
// given directly or through a define, returns false without setting an error.
bool DescParser::DataToString(DataElement* e, std::wstring& out) {
    out.clear();
    if (!e || e->mIsList)
        return false;
    const std::wstring& w = static_cast<SingleDataElement*>(e)->mString;
    if (DataElement* value = FindDefine(w)) {
        if (value->mIsList)
            return false;
        out = UnquoteString(static_cast<SingleDataElement*>(value)->mString);
        return true;
    }
    out = UnquoteString(w);
    return true;
}

// A literal list is dereferenced into a temporary; a single word must name a define that holds a
// list, whose strings are taken as stored. A nested list makes the call fail with out empty.
bool DescParser::DataToStringVector(DataElement* e, std::vector<std::wstring>& out) {
    out.clear();
    if (!e)
        return false;
    ListDataElement items;
    const ListDataElement* source = &items;
    if (e->mIsList) {
        if (!Dereference(static_cast<ListDataElement*>(e), &items))
            return false;
    } else {
        const std::wstring& w = static_cast<SingleDataElement*>(e)->mString;
        DataElement* value = FindDefine(w);
        if (!value) {
            SetError(L"Unable to Dereference \"" + w + L"\"");
            return false;
        }
        if (!value->mIsList)
            return false;
        source = static_cast<ListDataElement*>(value);
    }
    for (const DataElement* item : source->mElementVector) {
        if (item->mIsList) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<const SingleDataElement*>(item)->mString);
    }
    return true;
}

// In both cases out receives its own copy, so changing it leaves the define intact.
bool DescParser::DataToList(DataElement* e, ListDataElement* out) {
    if (!e || !out)
        return false;
    if (e->mIsList)
        return Dereference(static_cast<ListDataElement*>(e), out);
    DataElement* value = FindDefine(static_cast<SingleDataElement*>(e)->mString);
    if (!value || !value->mIsList)
        return false;
    *out = *static_cast<ListDataElement*>(value);
    return true;
}

// Conversion stops at the first string ParseInt rejects, leaving the numbers before it in out, so
// the contents count only when the result is true.
bool DescParser::DataToIntVector(DataElement* e, std::vector<int>& out) {
    out.clear();
    std::vector<std::wstring> strings;
    if (!DataToStringVector(e, strings))
        return false;
    for (const std::wstring& s : strings) {
        int v = 0;
        if (!ParseInt(s, &v))
            return false;
        out.push_back(v);
    }
    return true;
}

bool DescParser::DataToDoubleVector(DataElement* e, std::vector<double>& out) {
    out.clear();
    std::vector<std::wstring> strings;
    if (!DataToStringVector(e, strings))
        return false;
    for (const std::wstring& s : strings) {
        double v = 0;
        if (!ParseDouble(s, &v))
            return false;
        out.push_back(v);
    }
    return true;
}
