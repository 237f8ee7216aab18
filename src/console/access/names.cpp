#include "access/accessibility.h"
#include "access/parts.h"

#include "window/layout.h"

#include <QStringList>

#include <vector>

using namespace Qt::StringLiterals;

namespace rbu::console::accessibility
{

// --- Names from the layout table --------------------------------------------

// A readout or a level bar is named after the plate or heading that says
// what it shows, never after its own caption, which changes every tick; a
// group of commands after its heading, so that a client tells the cement
// terminal's "ПУСК" from the water terminal's; a memo after the menu command
// that opens it, the journal after its heading. The layout's row names them
// (namedAfter, spokenAs).

QString layoutCaption(QStringView name)
{
    const layout::Item *item = layout::find(name);
    return item ? spoken(item->captionText) : QString();
}

QString rowName(const layout::Item &item)
{
    if (!item.ownName.isEmpty())
        return item.ownName.toString();
    QStringList parts;
    for (const QStringView namer : {item.namer, item.secondNamer})
        if (!namer.isEmpty())
            parts.append(layoutCaption(namer));
    return parts.join(u", "_s);
}

QString readoutSentence(const QString &name, const QString &shown)
{
    if (name.isEmpty() || shown.contains(name))
        return shown;
    return name + u": "_s + shown;
}

QString spoken(QStringView caption)
{
    struct Word {
        QString text;
        qsizetype blanksBefore;
    };
    std::vector<Word> words;
    qsizetype blanks = 0;
    for (qsizetype i = 0; i < caption.size();) {
        if (caption[i].isSpace()) {
            ++blanks;
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < caption.size() && !caption[i].isSpace())
            ++i;
        words.push_back({caption.mid(start, i - start).toString(), blanks});
        blanks = 0;
    }
    // Capital letters standing alone one blank apart, three or more in a
    // row, spell a word: "П У С К".
    const auto spaced = [](const Word &w) {
        return w.text.size() == 1 && w.text[0].isLetter() && w.text[0].isUpper();
    };
    QStringList out;
    for (std::size_t w = 0; w < words.size();) {
        std::size_t end = w + 1;
        if (spaced(words[w]))
            while (end < words.size() && spaced(words[end]) && words[end].blanksBefore == 1)
                ++end;
        if (end - w >= 3) {
            QString word;
            for (std::size_t k = w; k < end; ++k)
                word += words[k].text;
            out.append(word);
        } else {
            for (std::size_t k = w; k < end; ++k)
                out.append(words[k].text);
        }
        w = end;
    }
    if (out.size() >= 2 && out.front() == u"=" && out.back() == u"=") {
        out.removeFirst();
        out.removeLast();
    }
    if (!out.isEmpty() && out.back() == u":")
        out.removeLast();
    else if (!out.isEmpty() && out.back().endsWith(u':'))
        out.back().chop(1);
    return out.join(u' ');
}

} // namespace rbu::console::accessibility
