#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Masks the values that look like passwords or tokens in a list of command
// lines as the process list prints them (each program's arguments joined by
// blanks, one program a line). Each such value becomes "[masked]"; every other
// byte stays as it is. Masked are:
// - the value of an option (one or two dashes) named pass, pwd or auth, or
//   whose name is or ends with password, passwd, secret, token, apikey,
//   api-key, access-key, private-key or credentials, in any case and with _
//   for -: after "=", or else the next word unless that is an option itself;
// - the value of NAME=value where NAME ends with one of those words
//   (PGPASSWORD=..., AWS_SECRET_ACCESS_KEY=...);
// - the password of a URL's user part: scheme://user:[masked]@host;
// - the credential after "Authorization:" or "Proxy-Authorization:" and the
//   scheme word that follows (Bearer, Basic), and after "X-Api-Key:".
// A value that reads "[masked]" already is left alone and not counted, so
// masking the output again changes nothing.
//
// Like Utf8Escaper, it takes a stream in pieces of any size, and the output of
// all calls together equals that of one call on the whole stream. Only the
// word being read is held back, so memory stays flat however long the list
// is. A word longer than wordLimit (more than any one argument that Linux
// passes a program) is judged by its first wordLimit bytes: masked to its end,
// or passed on as it is.
class SecretMasker
{
public:
    static constexpr qsizetype wordLimit = 1024 * 1024;

    // Appends the masked form of chunk to out.
    void mask(QByteArrayView chunk, QByteArray &out);
    // The stream has ended: the word still held is masked and written.
    void finish(QByteArray &out);

    // The values replaced so far.
    qint64 maskedValues() const { return masked; }

private:
    // What the words before make of the next one on the same line.
    enum class Expect
    {
        Nothing,
        OptionValue,
        AuthScheme,
        Credential
    };
    // What becomes of a word's bytes past wordLimit.
    enum class Rest
    {
        Held,
        Dropped,
        Passed
    };

    // How a rule dealt with a word: not its kind, written out, or written
    // with a value masked up to the word's end.
    enum class Outcome
    {
        NotMine,
        Written,
        MaskedToEnd
    };

    void endWord(QByteArray &out);
    Outcome maskWord(QByteArrayView word, QByteArray &out);
    Outcome maskNamedValue(QByteArrayView word, QByteArray &out);
    Outcome maskHeader(QByteArrayView word, QByteArray &out);
    void maskUrlPasswords(QByteArrayView word, QByteArray &out);
    void putValue(QByteArrayView value, QByteArray &out);

    // The word being read, when it began in an earlier piece.
    QByteArray heldWord;
    Expect expect = Expect::Nothing;
    Rest rest = Rest::Held;
    qint64 masked = 0;
};
