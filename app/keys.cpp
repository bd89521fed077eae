#include "app/keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QSet>
#include <QShortcut>
#include <QVariant>

namespace {
// The letters of the Russian keyboard in the order of the Latin ones on the same keys.
const QString kCyrillic = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
const QString kLatin = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`");

// The Alt letters a window's controls answer to, kept on the window.
const char* const kTakenProperty = "tabelAltLetters";
// Set on a button or action that has its keys.
const char* const kKeyedProperty = "tabelKeyed";

void takeLetter(QWidget* window, const QKeySequence& key) {
    if (key.isEmpty())
        return;
    const bool functionKey = key[0].key() >= Qt::Key_F1 && key[0].key() <= Qt::Key_F35;
    if (key[0].keyboardModifiers() != Qt::AltModifier && !(functionKey && key[0].keyboardModifiers() == Qt::NoModifier))
        return;
    QStringList taken = window->property(kTakenProperty).toStringList();
    taken << QKeySequence(key[0].key()).toString().toUpper();
    window->setProperty(kTakenProperty, taken);
}

QList<QKeySequence> withTwins(const QList<QKeySequence>& keys) {
    QList<QKeySequence> all = keys;
    for (const QKeySequence& k : keys)
        if (const QKeySequence twin = latinTwin(k); !twin.isEmpty())
            all << twin;
    return all;
}

QString keysText(const QList<QKeySequence>& keys) {
    QStringList texts;
    for (const QKeySequence& k : keys) {
        // Return and the keypad's Enter are one key to the user.
        if (k == QKeySequence(Qt::Key_Return) && keys.contains(QKeySequence(Qt::Key_Enter)))
            continue;
        texts << k.toString(QKeySequence::NativeText);
    }
    return texts.join(QStringLiteral(", "));
}

// The tooltip: the control's own, then its keys in brackets.
void showKeysInTooltip(QWidget* w, const QList<QKeySequence>& keys) {
    const char* const baseProperty = "tabelToolTip";
    const char* const keysProperty = "tabelKeys";
    if (!w->property(baseProperty).isValid())
        w->setProperty(baseProperty, w->toolTip());
    QStringList shown = w->property(keysProperty).toStringList();
    shown << keysText(keys);
    w->setProperty(keysProperty, shown);
    const QString base = w->property(baseProperty).toString();
    const QString text = shown.join(QStringLiteral(", "));
    w->setToolTip(base.isEmpty() ? text : base + QStringLiteral(" (") + text + u')');
}

// The window whose controls a menu item's keys answer in (menus are windows of their own).
QWidget* windowOfAction(const QAction* action) {
    for (QObject* p = action->parent(); p; p = p->parent())
        if (auto* w = qobject_cast<QWidget*>(p); w && !qobject_cast<QMenu*>(w))
            return w->window();
    return nullptr;
}
} // namespace

QKeySequence latinTwin(const QKeySequence& key) {
    if (key.isEmpty())
        return {};
    const QKeyCombination c = key[0];
    const QString letter = QKeySequence(c.key()).toString().toUpper();
    const qsizetype at = letter.size() == 1 ? kCyrillic.indexOf(letter) : -1;
    if (at < 0)
        return {};
    // Qt's key codes of these characters are their own codes ('[' is Qt::Key_BracketLeft).
    return QKeySequence(c.keyboardModifiers() | Qt::Key(kLatin.at(at).unicode()));
}

void pressOnKeys(QAbstractButton* button, const QList<QKeySequence>& keys, QWidget* scope) {
    QWidget* window = button->window();
    for (const QKeySequence& key : withTwins(keys)) {
        auto* shortcut = new QShortcut(key, scope ? scope : window);
        shortcut->setContext(scope ? Qt::WidgetShortcut : Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
        takeLetter(window, key);
    }
    button->setProperty(kKeyedProperty, true);
    showKeysInTooltip(button, keys);
}

void showKeysOf(QAbstractButton* button, const QList<QKeySequence>& keys) {
    button->setProperty(kKeyedProperty, true);
    showKeysInTooltip(button, keys);
}

void triggerOnKeys(QAction* action, const QList<QKeySequence>& keys) {
    action->setShortcuts(withTwins(keys));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setProperty(kKeyedProperty, true);
    if (QWidget* window = windowOfAction(action))
        for (const QKeySequence& k : keys)
            takeLetter(window, k);
}

void giveButtonsKeys(QWidget* window) {
    const QList<QAbstractButton*> buttons = window->findChildren<QAbstractButton*>();
    QSet<QString> taken;
    for (const QString& l : window->property(kTakenProperty).toStringList())
        taken.insert(l);
    for (QAbstractButton* b : buttons) {
        if (b->window() != window || b->property(kKeyedProperty).toBool())
            continue;
        const QString caption = b->text().toUpper();
        // First letters of the words, then the other letters, in the caption's order.
        QString candidates;
        for (qsizetype i = 0; i < caption.size(); ++i)
            if (caption.at(i).isLetter() && (i == 0 || !caption.at(i - 1).isLetter()))
                candidates += caption.at(i);
        for (QChar c : caption)
            if (c.isLetter())
                candidates += c;
        for (QChar c : candidates) {
            const QString letter(c);
            if (taken.contains(letter) || (!kCyrillic.contains(letter) && !(c >= u'A' && c <= u'Z')))
                continue;
            const QString twin = kCyrillic.contains(letter) ? kLatin.mid(kCyrillic.indexOf(letter), 1) : QString();
            if (!twin.isEmpty() && taken.contains(twin))
                continue;
            taken.insert(letter);
            if (!twin.isEmpty())
                taken.insert(twin);
            pressOnKeys(b, {QKeySequence(QStringLiteral("Alt+") + letter)});
            break;
        }
        // A caption without a free letter ("..." beside a box): the first free function key.
        for (int f = 2; !b->property(kKeyedProperty).toBool() && f <= 12; ++f) {
            const QString name = QStringLiteral("F%1").arg(f);
            if (f == 10 || taken.contains(name))
                continue;
            taken.insert(name);
            pressOnKeys(b, {QKeySequence(name)});
        }
    }
    window->setProperty(kTakenProperty, QStringList(taken.begin(), taken.end()));
}

void tabLeavesGrid(QAbstractItemView* grid) { grid->setTabKeyNavigation(false); }
