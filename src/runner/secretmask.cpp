#include "secretmask.h"

#include <algorithm>
#include <utility>

namespace {

constexpr QByteArrayView maskText = "[masked]";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isName(QByteArrayView name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return isLetterOrDigit(c) || c == '_' || c == '-' || c == '.';
    });
}

// Whether the name ends with word (lower case), in any case and with _ for
// -, so that api_key, API-KEY and Api_Key are one name.
bool endsWith(QByteArrayView name, QByteArrayView word)
{
    if (name.size() < word.size())
        return false;
    const QByteArrayView end = name.last(word.size());
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char c = end[i] == '_' ? '-' : end[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != word[i])
            return false;
    }
    return true;
}

bool endsWithSecretWord(QByteArrayView name)
{
    static constexpr QByteArrayView words[] = {"password",   "passwd",      "secret",
                                               "token",      "apikey",      "api-key",
                                               "access-key", "private-key", "credentials"};
    return std::any_of(std::begin(words), std::end(words),
                       [name](QByteArrayView word) { return endsWith(name, word); });
}

bool isSecretOption(QByteArrayView name)
{
    const auto is = [name](QByteArrayView word) {
        return name.size() == word.size() && endsWith(name, word);
    };
    return is("pass") || is("pwd") || is("auth") || endsWithSecretWord(name);
}

// Where the first header name of its kind ends, just past its colon, in any
// case; -1 when the word holds none.
qsizetype headerEnd(QByteArrayView word, QByteArrayView nameWithColon)
{
    const auto length = size_t(nameWithColon.size());
    for (qsizetype colon = word.indexOf(':'); colon >= 0; colon = word.indexOf(':', colon + 1)) {
        const qsizetype end = colon + 1;
        if (end >= nameWithColon.size() &&
            qstrnicmp(word.data() + end - length, nameWithColon.data(), length) == 0)
            return end;
    }
    return -1;
}

} // namespace

void SecretMasker::mask(QByteArrayView chunk, QByteArray &out)
{
    // The bytes from here on that stay as they are, written in one go.
    qsizetype unchanged = 0;
    const auto writeUnchanged = [&](qsizetype end) {
        out += chunk.sliced(unchanged, end - unchanged);
        unchanged = end;
    };
    qsizetype i = 0;
    while (i < chunk.size()) {
        const qsizetype start = i;
        if (isBlank(chunk[i])) {
            endWord(out);
            for (; i < chunk.size() && isBlank(chunk[i]); ++i) {
                // Only the words of one program's line belong together.
                if (chunk[i] == '\n')
                    expect = Expect::Nothing;
            }
            continue;
        }
        // Without "=" or ":", only an option or the words before make a
        // word a value.
        bool plain = true;
        for (; i < chunk.size() && !isBlank(chunk[i]); ++i)
            plain = plain && chunk[i] != '=' && chunk[i] != ':';
        const QByteArrayView part = chunk.sliced(start, i - start);
        // Ends within this piece: needs no copy.
        const bool whole = heldWord.isEmpty() && i < chunk.size() && part.size() < wordLimit;
        if (rest == Rest::Passed || (rest == Rest::Held && whole && plain &&
                                     expect == Expect::Nothing && !part.startsWith('-')))
            continue;
        writeUnchanged(start);
        unchanged = i;
        if (rest == Rest::Dropped)
            continue;
        if (whole) {
            maskWord(part, out);
            continue;
        }
        const qsizetype room = wordLimit - heldWord.size();
        heldWord += part.first(std::min(room, part.size()));
        if (part.size() < room)
            continue;
        rest = maskWord(heldWord, out) == Outcome::MaskedToEnd ? Rest::Dropped : Rest::Passed;
        heldWord.clear();
        if (rest == Rest::Passed)
            out += part.sliced(room);
    }
    writeUnchanged(chunk.size());
}

void SecretMasker::finish(QByteArray &out)
{
    endWord(out);
    expect = Expect::Nothing;
}

void SecretMasker::endWord(QByteArray &out)
{
    if (rest == Rest::Held && !heldWord.isEmpty())
        maskWord(heldWord, out);
    heldWord.clear();
    rest = Rest::Held;
}

SecretMasker::Outcome SecretMasker::maskWord(QByteArrayView word, QByteArray &out)
{
    const Expect before = std::exchange(expect, Expect::Nothing);
    if (before == Expect::Credential || (before == Expect::OptionValue && !word.startsWith('-'))) {
        putValue(word, out);
        return Outcome::MaskedToEnd;
    }
    Outcome outcome = maskNamedValue(word, out);
    if (outcome == Outcome::NotMine)
        outcome = maskHeader(word, out);
    if (outcome == Outcome::NotMine) {
        maskUrlPasswords(word, out);
        outcome = Outcome::Written;
    }
    // "Authorization:" stood alone: this word is its scheme, the next its
    // credential.
    if (before == Expect::AuthScheme && expect == Expect::Nothing)
        expect = Expect::Credential;
    return outcome;
}

// --name=value, --name value and NAME=value.
SecretMasker::Outcome SecretMasker::maskNamedValue(QByteArrayView word, QByteArray &out)
{
    const qsizetype dashes = word.startsWith("--") ? 2 : word.startsWith('-') ? 1 : 0;
    const qsizetype equals = word.indexOf('=');
    if (dashes == 0 && equals < 0)
        return Outcome::NotMine;
    const QByteArrayView name = word.sliced(dashes, (equals < 0 ? word.size() : equals) - dashes);
    if (!isName(name))
        return Outcome::NotMine;
    if (!(dashes > 0 ? isSecretOption(name) : endsWithSecretWord(name)))
        return Outcome::NotMine;
    if (equals < 0) {
        out += word;
        expect = Expect::OptionValue;
        return Outcome::Written;
    }
    // An empty value has nothing to hide.
    if (equals + 1 == word.size())
        return Outcome::NotMine;
    out += word.first(equals + 1);
    putValue(word.sliced(equals + 1), out);
    return Outcome::MaskedToEnd;
}

// Headers handed to a program as one argument, which the list shows as words:
// "Authorization: Bearer xyz", "X-Api-Key: xyz", also glued to an option
// (--header=Authorization:).
SecretMasker::Outcome SecretMasker::maskHeader(QByteArrayView word, QByteArray &out)
{
    // Proxy-Authorization: ends the same way.
    if (const qsizetype end = headerEnd(word, "authorization:"); end >= 0) {
        out += word;
        // Glued to the colon, the scheme leaves the credential to the next word.
        expect = end < word.size() ? Expect::Credential : Expect::AuthScheme;
        return Outcome::Written;
    }
    const qsizetype valueAt = headerEnd(word, "x-api-key:");
    if (valueAt < 0)
        return Outcome::NotMine;
    if (valueAt == word.size()) {
        out += word;
        expect = Expect::Credential;
        return Outcome::Written;
    }
    out += word.first(valueAt);
    putValue(word.sliced(valueAt), out);
    return Outcome::MaskedToEnd;
}

// scheme://user:password@host, wherever it stands in the word; the user part
// runs to the last "@" before the path, so a password may hold an "@".
void SecretMasker::maskUrlPasswords(QByteArrayView word, QByteArray &out)
{
    qsizetype copied = 0;
    for (qsizetype from = 0;;) {
        const qsizetype separator = word.indexOf("://", from);
        if (separator < 0)
            break;
        const qsizetype hostAt = separator + 3;
        qsizetype end = hostAt;
        while (end < word.size() && word[end] != '/' && word[end] != '?' && word[end] != '#')
            ++end;
        from = end;
        if (separator == 0 || !isLetterOrDigit(word[separator - 1]))
            continue;
        const QByteArrayView authority = word.sliced(hostAt, end - hostAt);
        const qsizetype userEnd = authority.lastIndexOf('@');
        const qsizetype colon = userEnd < 0 ? -1 : authority.first(userEnd).indexOf(':');
        if (colon < 0 || colon + 1 == userEnd)
            continue;
        out += word.sliced(copied, hostAt + colon + 1 - copied);
        putValue(authority.sliced(colon + 1, userEnd - colon - 1), out);
        copied = hostAt + userEnd;
    }
    out += word.sliced(copied);
}

void SecretMasker::putValue(QByteArrayView value, QByteArray &out)
{
    out += maskText;
    if (value != maskText)
        ++masked;
}
