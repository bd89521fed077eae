#include "app/field_guard.h"

#include "app/services.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>
#include <utility>

qsizetype characterCount(const QString& text) {
    qsizetype n = 0;
    for (const QChar ch : text)
        if (!ch.isLowSurrogate())
            ++n;
    return n;
}

namespace {
enum class Refusal { None, Length, Control, NotDigit };

// A character that would break a one-line name in the grids, the reports and the spreadsheets,
// or that the client library cannot send at all (NUL).
bool controlCharacter(QChar ch) {
    switch (ch.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

class FieldValidator : public QValidator {
public:
    FieldValidator(int limit, FieldText kind, QObject* parent) : QValidator(parent), limit_(limit), kind_(kind) {}

    State validate(QString& input, int& pos) const override {
        typed_ = std::exchange(keyPending_, false);
        while (input.endsWith(u'\n') || input.endsWith(u'\r'))
            input.chop(1);
        pos = std::min<int>(pos, static_cast<int>(input.size()));
        refusal_ = refusalOf(input);
        return refusal_ == Refusal::None ? Acceptable : Invalid;
    }

    Refusal refusalOf(const QString& text) const {
        for (const QChar ch : text) {
            if (kind_ == FieldText::Digits && (ch < u'0' || ch > u'9'))
                return Refusal::NotDigit;
            if (controlCharacter(ch))
                return Refusal::Control;
        }
        return characterCount(text) > limit_ ? Refusal::Length : Refusal::None;
    }

    // Set by each key press that types one printable character, taken by the next validation.
    mutable bool keyPending_ = false;
    mutable bool typed_ = false;
    mutable Refusal refusal_ = Refusal::None;

private:
    int limit_;
    FieldText kind_;
};

class KeyWatch : public QObject {
public:
    KeyWatch(FieldValidator* validator, QObject* parent) : QObject(parent), validator_(validator) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(e);
            const QString text = key->text();
            validator_->keyPending_ = text.size() == 1 && text.at(0).isPrint() &&
                                      !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        }
        return QObject::eventFilter(watched, e);
    }

private:
    FieldValidator* validator_;
};

QString refusalText(Refusal why, const QString& caption, int limit) {
    switch (why) {
    case Refusal::Length:
        return QStringLiteral("Поле «%1» вмещает не более %2 символов. Вставленный текст длиннее и не вставлен: "
                              "сократите его.")
            .arg(caption)
            .arg(limit);
    case Refusal::Control:
        return QStringLiteral("Поле «%1» — одна строка: текст с переводом строки, табуляцией или другим "
                              "управляющим символом не вставлен.")
            .arg(caption);
    case Refusal::NotDigit: return QStringLiteral("Поле «%1» принимает только цифры: текст не вставлен.").arg(caption);
    case Refusal::None: break;
    }
    return {};
}
} // namespace

void guardField(QLineEdit& edit, Messenger& messenger, const QString& caption, int limit, FieldText kind) {
    // The box's own length limit would cut a paste silently; the validator refuses it instead.
    edit.setMaxLength(32767);
    auto* validator = new FieldValidator(limit, kind, &edit);
    edit.setValidator(validator);
    edit.installEventFilter(new KeyWatch(validator, &edit));
    QObject::connect(&edit, &QLineEdit::inputRejected, &edit, [&edit, &messenger, validator, caption, limit] {
        // A text the program puts in is shown as it is; only what the user puts in is refused. A
        // refused key press needs no message.
        const Refusal why = validator->refusal_;
        if (!edit.isModified() || why == Refusal::None || (validator->typed_ && why != Refusal::Control))
            return;
        // Told once the box has gone back to the text it had, not in the middle of the change. A
        // box still holding a text it would refuse was given that text by the program (a name
        // stored before); the box then takes the user's changes as they come, without a word.
        QMetaObject::invokeMethod(
            &edit,
            [&edit, &messenger, validator, text = refusalText(why, caption, limit)] {
                if (validator->refusalOf(edit.text()) == Refusal::None)
                    messenger.error(text, QStringLiteral("Ошибка"));
            },
            Qt::QueuedConnection);
    });
}
