#pragma once
#include <QString>
#include <stdexcept>

// A statement the server refused, or a connection that is not there. Carries the server's message,
// or a Russian text where the user can act on the cause.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Statement,      // the server refused the statement
        ConnectionLost, // the connection has just broken; said once
        ServerAway,     // the connection is still broken and could not be made again
        LoginRefused,   // the server refused the login (password, TLS): the text says why in Russian
    };
    explicit DbError(const QString& message, Kind kind = Kind::Statement)
        : std::runtime_error(message.toStdString()), text_(message), kind_(kind) {}
    const QString& text() const { return text_; }
    Kind kind() const { return kind_; }
    bool connectionTrouble() const { return kind_ != Kind::Statement; }

private:
    QString text_;
    Kind kind_;
};
