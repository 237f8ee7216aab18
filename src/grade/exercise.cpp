/*
 * Reads an exercise file written in TOML into an Exercise: its top-level fields, criteria each
 * with a rule that depends on its kind, optional start conditions and events, and a grading table.
 * Each check refuses by throwing a Refusal with a line and a message. parseExercise catches it, as
 * well as TOML syntax errors, and returns it as an ExerciseError, so a file is either read
 * completely or refused at its first fault. A Fields wrapper remembers every key it was asked for,
 * so once a table's readers have run, refuseUnknown rejects any key none of them read. Small
 * helpers on the result give press and setting texts, the points total and the mark for a
 * percentage.
 */
#include "exercise.h"

#include "events.h"
#include "query.h"
#include "scenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace rbu::grade
{

using namespace Qt::StringLiterals;

namespace
{

// The only format string accepted, compared exactly.
constexpr std::string_view Format = "rbu-exercise/1";

// Thrown inside this file only: the first thing wrong with the exercise.
struct Refusal {
    // The line and message that parseExercise returns unchanged.
    ExerciseError error;
};

// Being [[noreturn]] lets a reader such as press end in refuse without a return statement.
[[noreturn]] void refuse(long long line, const QString &what) { throw Refusal{{line, what}}; }

long long lineOf(const toml::node &node) { return node.source().begin.line; }

// The size is passed explicitly, so the key need not end with a null character.
QString name(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// The fields of one table, read by name; a field that nothing read is
// refused as unknown.
class Fields
{
public:
    // Holds a reference to the table, so a Fields must not outlive it. The owner prefix is used
    // only in missing-field messages.
    Fields(const toml::table &fields, long long line, QString owner)
        : table(fields), at(line), whose(std::move(owner))
    {
    }

    const toml::node *optional(std::string_view key)
    {
        // The key is marked as read even when absent or of the wrong type, so a probe through
        // optional followed by a typed read still counts as reading it.
        used.insert(std::string(key));
        return table.get(key);
    }

    const toml::node &required(std::string_view key)
    {
        const toml::node *node = optional(key);
        // A missing field has no node, so it is reported at the table's own line.
        if (!node)
            refuse(at, whose + u"no field "_s + name(key));
        return *node;
    }

    QString text(std::string_view key)
    {
        const toml::node &node = required(key);
        const auto *value = node.as_string();
        if (!value)
            refuse(lineOf(node), name(key) + u": a text in quotes expected"_s);
        return QString::fromStdString(value->get());
    }

    QString nonEmptyText(std::string_view key)
    {
        QString value = text(key);
        // A text of only whitespace is refused, but the value is returned untrimmed.
        if (value.trimmed().isEmpty())
            refuse(lineOf(*table.get(key)), name(key) + u": empty"_s);
        return value;
    }

    double number(std::string_view key) { return numberOf(key, required(key)); }

    // A number of seconds, kilograms, points: not negative.
    double amount(std::string_view key)
    {
        const double value = number(key);
        if (value < 0)
            refuse(lineOf(*table.get(key)),
                name(key) + u": "_s + QString::number(value) + u" is negative"_s);
        return value;
    }

    double positive(std::string_view key)
    {
        const double value = amount(key);
        // Zero passes amount, so it is refused here: points = 0 gives "points: must be above 0".
        if (value == 0)
            refuse(lineOf(*table.get(key)), name(key) + u": must be above 0"_s);
        return value;
    }

    double percent(std::string_view key)
    {
        const double value = amount(key);
        if (value > 100)
            refuse(lineOf(*table.get(key)), name(key) + u": above 100"_s);
        return value;
    }

    bool flag(std::string_view key, bool otherwise)
    {
        const toml::node *node = optional(key);
        if (!node)
            return otherwise;
        const auto *value = node->as_boolean();
        if (!value)
            refuse(lineOf(*node), name(key) + u": true or false expected"_s);
        return value->get();
    }

    Condition condition(std::string_view key) { return conditionOf(key, required(key)); }

    const toml::array &array(std::string_view key)
    {
        const toml::node &node = required(key);
        const toml::array *list = node.as_array();
        if (!list)
            refuse(lineOf(node), name(key) + u": a list in [ ] expected"_s);
        // Empty lists are refused, so steps, actions and grades always have at least one entry.
        if (list->empty())
            refuse(lineOf(node), name(key) + u": empty"_s);
        return *list;
    }

    // A field no kind of this table reads, or one of another kind's.
    void refuseUnknown(const QString &kindOf = {}) const
    {
        // Keys are checked in table order, and the first one not read is reported. The kind suffix
        // explains a field that belongs to another kind, such as target_kg in a sequence
        // criterion.
        for (const auto &[key, node] : table)
            if (!used.contains(key.str()))
                refuse(lineOf(node),
                    u"unknown field "_s + name(key.str())
                        + (kindOf.isEmpty() ? QString() : u" for kind "_s + kindOf));
    }

    long long line() const { return at; }

    static double numberOf(std::string_view key, const toml::node &node)
    {
        // is_number accepts both integers and floats; value<double> turns an integer 5 into 5.0.
        const auto number = node.is_number() ? node.value<double>() : std::nullopt;
        if (!number)
            refuse(lineOf(node), name(key) + u": a number expected"_s);
        const double value = *number;
        // TOML allows inf and nan as floats, so they are refused here.
        if (!std::isfinite(value))
            refuse(lineOf(node), name(key) + u": not a finite number"_s);
        return value;
    }

    // Static, so sequence can use it on a node that has already been read as something other than
    // a journal text.
    static Condition conditionOf(std::string_view key, const toml::node &node)
    {
        const auto *text = node.as_string();
        if (!text)
            refuse(lineOf(node), name(key) + u": a condition in quotes expected"_s);
        auto parsed = Condition::parse(QString::fromStdString(text->get()));
        if (const auto *why = std::get_if<QString>(&parsed))
            refuse(lineOf(node), name(key) + u": "_s + *why);
        return std::get<Condition>(std::move(parsed));
    }

private:
    const toml::table &table;
    // The table's line, used when a required field is missing.
    long long at;
    QString whose; // "criterion \"dose\": " or empty
    // The transparent comparator lets contains look up a key's string view without building a
    // std::string.
    std::set<std::string, std::less<>> used;
};

// "click NAME", "dblclick NAME", and where `notDelivered` allows it,
// "not-delivered".
Press press(std::string_view key, const toml::node &node, bool notDelivered)
{
    const auto *text = node.as_string();
    if (!text)
        refuse(lineOf(node), name(key) + u": \"click NAME\" expected"_s);
    const QString line = QString::fromStdString(text->get()).trimmed();
    // "not-delivered" is accepted only as the whole trimmed text, and only where allowed.
    if (notDelivered && line == u"not-delivered")
        return {Press::Kind::NotDelivered, {}};
    const auto [command, target] = sim::splitWord(line);
    const QString quoted = u"\""_s + sim::printable(line) + u"\": "_s;
    // The target is checked against panels, menu items and double-click handlers here, so a bad
    // name is refused when the file is read rather than when a recording is graded.
    if (command == u"click") {
        if (!isClickTarget(target))
            refuse(lineOf(node),
                name(key) + u": "_s + quoted + u"no panel or menu item "_s
                    + sim::printable(target));
        return {Press::Kind::Click, target.toString()};
    }
    if (command == u"dblclick") {
        if (!doubleClickHandler(target))
            refuse(lineOf(node),
                name(key) + u": "_s + quoted + u"nothing takes a double-click: "_s
                    + sim::printable(target));
        return {Press::Kind::DoubleClick, target.toString()};
    }
    refuse(lineOf(node),
        name(key) + u": "_s + quoted
            + (notDelivered ? u"not click NAME, dblclick NAME or not-delivered"_s
                            : u"not click NAME or dblclick NAME"_s));
}

std::vector<Press> presses(Fields &fields, std::string_view key, bool notDelivered)
{
    std::vector<Press> list;
    // One Press per list item, in order; the list is refused at its first bad item.
    for (const toml::node &item : fields.array(key))
        list.push_back(press(key, item, notDelivered));
    return list;
}

AlarmResponse alarmResponse(Fields &f)
{
    AlarmResponse rule;
    rule.targetS = f.amount("target_s");
    rule.limitS = f.amount("limit_s");
    // The limit must be strictly above the target: target_s 5 with limit_s 5 is refused.
    if (rule.limitS <= rule.targetS)
        refuse(lineOf(f.required("limit_s")), u"limit_s: not above target_s"_s);
    if (const toml::node *node = f.optional("aggregate")) {
        // A value that is not text gives nullopt, matches neither word, and is refused.
        const auto word = node->value<std::string_view>();
        if (word == "worst")
            rule.aggregate = AlarmResponse::Aggregate::Worst;
        else if (word == "mean")
            rule.aggregate = AlarmResponse::Aggregate::Mean;
        else
            refuse(lineOf(*node), u"aggregate: \"worst\" or \"mean\" expected"_s);
    }
    return rule;
}

Sequence sequence(Fields &f)
{
    Sequence rule;
    const toml::node &after = f.required("after");
    constexpr std::string_view JournalPrefix = "journal:";
    const auto text = after.value<std::string_view>();
    // "journal:" followed by text waits for a journal line, with the text after the prefix
    // trimmed. Any other string is parsed as a condition, and a value that is not a string is
    // refused by conditionOf.
    if (text && text->starts_with(JournalPrefix)) {
        const QString wanted = name(text->substr(JournalPrefix.size())).trimmed();
        if (wanted.isEmpty())
            refuse(lineOf(after), u"after: journal: with no text"_s);
        rule.after = wanted;
    } else {
        rule.after = Fields::conditionOf("after", after);
    }
    // Steps do not allow not-delivered; forbidden actions do.
    rule.steps = presses(f, "steps", false);
    rule.withinS = f.amount("within_s");
    return rule;
}

Reach reach(Fields &f)
{
    Condition condition = f.condition("condition");
    return {std::move(condition), f.amount("within_s")};
}

Forbidden forbidden(Fields &f)
{
    Forbidden rule;
    rule.actions = presses(f, "actions", true);
    rule.penalty = f.amount("penalty");
    return rule;
}

Deviation deviation(Fields &f)
{
    Deviation rule;
    const double dispenser = f.number("dispenser");
    // Read as a number and compared exactly, so 1.0 is accepted as 1 while 1.5 or 4 is refused.
    if (dispenser != 1 && dispenser != 2 && dispenser != 3)
        refuse(lineOf(f.required("dispenser")),
            u"dispenser: 1 (cement), 2 (water with additive) or 3 (inert) expected"_s);
    rule.dispenser = static_cast<int>(dispenser);
    rule.targetKg = f.amount("target_kg");
    rule.toleranceKg = f.amount("tolerance_kg");
    return rule;
}

Keep keep(Fields &f)
{
    Condition condition = f.condition("condition");
    const double share = f.amount("min_fraction");
    // The share runs from 0 to 1 inclusive, for example 0.8.
    if (share > 1)
        refuse(lineOf(f.required("min_fraction")), u"min_fraction: above 1"_s);
    return {std::move(condition), share};
}

using KindReader = Rule (*)(Fields &);
// Lambdas without captures convert to the function pointer type; each wraps its reader's result in
// the Rule variant. The unknown-kind message lists the names in this order.
const std::array<std::pair<std::string_view, KindReader>, 6> Kinds{{
    {"alarm_response", [](Fields &f) -> Rule { return alarmResponse(f); }},
    {"sequence", [](Fields &f) -> Rule { return sequence(f); }},
    {"reach", [](Fields &f) -> Rule { return reach(f); }},
    {"forbidden", [](Fields &f) -> Rule { return forbidden(f); }},
    {"deviation", [](Fields &f) -> Rule { return deviation(f); }},
    {"keep", [](Fields &f) -> Rule { return keep(f); }},
}};

Criterion criterion(const toml::node &node)
{
    const toml::table *table = node.as_table();
    if (!table)
        refuse(lineOf(node), u"criterion: a table [[criterion]] expected"_s);
    // Its messages name it once its id is known.
    const auto id = table->get("id") ? table->get("id")->value<std::string>() : std::nullopt;
    Fields f(*table, lineOf(node),
        id ? u"criterion \""_s + sim::printable(QString::fromStdString(*id)) + u"\": "_s
           : u"criterion: "_s);
    Criterion c;
    c.id = f.nonEmptyText("id");
    c.title = f.nonEmptyText("title");
    c.points = f.positive("points");
    c.critical = f.flag("critical", false);
    const toml::node &kind = f.required("kind");
    // A kind that is not a string becomes empty, fails the lookup, and is reported as no kind "".
    c.kind = kind.is_string() ? QString::fromStdString(kind.as_string()->get()) : QString();
    const auto known = std::find_if(
        Kinds.begin(), Kinds.end(), [&c](const auto &k) { return name(k.first) == c.kind; });
    if (known == Kinds.end()) {
        QStringList names;
        for (const auto &k : Kinds)
            names << name(k.first);
        refuse(lineOf(kind),
            u"kind: no kind \""_s + sim::printable(c.kind) + u"\" ("_s + names.join(u", "_s)
                + u')');
    }
    // The kind's reader uses the same Fields, so its keys join id, title, points, critical and
    // kind as read before refuseUnknown runs.
    c.rule = known->second(f);
    f.refuseUnknown(c.kind);
    return c;
}

// `set = { "CmntLavel[1]" = 30 }`: fields an instructor may set, within their
// bounds, as the runner's `set` takes them.
std::vector<Setting> settings(Fields &f)
{
    const toml::node &node = f.required("set");
    const toml::table *table = node.as_table();
    // An empty table is refused, so every setting list has at least one entry.
    if (!table || table->empty())
        refuse(lineOf(node), u"set: a table { \"CmntLavel[1]\" = 30 } expected"_s);
    std::vector<Setting> list;
    for (const auto &[key, value] : *table) {
        const QString field = name(key.str());
        const auto bounds = settableBounds(field);
        if (!bounds)
            refuse(lineOf(value),
                u"set: "_s + sim::printable(field)
                    + u" cannot be set (only CmntLavel[1] and CmntLavel[2])"_s);
        const auto *number = value.as_integer();
        // Only TOML integers are accepted, so 30.0 is refused; the bounds are inclusive.
        if (!number || number->get() < bounds->least || number->get() > bounds->most)
            refuse(lineOf(value),
                u"set: %1: a whole number from %2 to %3 expected"_s.arg(field)
                    .arg(bounds->least)
                    .arg(bounds->most));
        list.push_back({field, static_cast<int>(number->get())});
    }
    return list;
}

StartConditions startConditions(const toml::node &node, const QString &path)
{
    const toml::table *table = node.as_table();
    if (!table)
        refuse(lineOf(node), u"start: a table [start] expected"_s);
    Fields f(*table, lineOf(node), u"start: "_s);
    StartConditions start;
    if (f.optional("prelude"))
        start.prelude = QFileInfo(path).dir().filePath(f.nonEmptyText("prelude"));
    // In [start], set is optional; in an event, settings reads it as required.
    if (f.optional("set"))
        start.settings = settings(f);
    f.refuseUnknown();
    return start;
}

ExerciseEvent exerciseEvent(const toml::node &node)
{
    const toml::table *table = node.as_table();
    if (!table)
        refuse(lineOf(node), u"event: a table [[event]] expected"_s);
    Fields f(*table, lineOf(node), u"event: "_s);
    ExerciseEvent event;
    event.line = lineOf(node);
    const bool at = f.optional("at_s") != nullptr;
    const bool when = f.optional("when") != nullptr;
    // Exactly one trigger is allowed: both or neither is refused at the event's line.
    if (at == when)
        refuse(lineOf(node), u"event: at_s or when expected, one of them"_s);
    if (at)
        event.trigger = f.amount("at_s");
    else
        event.trigger = f.condition("when");
    event.settings = settings(f);
    if (f.optional("note"))
        event.note = f.text("note");
    f.refuseUnknown();
    return event;
}

std::vector<Grade> grades(Fields &f)
{
    std::vector<Grade> list;
    for (const toml::node &item : f.array("grades")) {
        const toml::table *table = item.as_table();
        if (!table)
            refuse(lineOf(item), u"grades: { min = PERCENT, mark = \"5\" } expected"_s);
        Fields g(*table, lineOf(item), u"grades: "_s);
        Grade grade{g.percent("min"), g.nonEmptyText("mark")};
        g.refuseUnknown();
        // Two grades may not share a min or a mark; the message gives the line of the later one.
        if (std::any_of(list.begin(), list.end(),
                [&grade](const Grade &o) { return o.min == grade.min || o.mark == grade.mark; }))
            refuse(lineOf(item), u"grades: two grades with the same min or mark"_s);
        list.push_back(grade);
    }
    // Sorted by min, highest first, so mark takes the first threshold reached: mins 0, 50 and 85
    // become 85, 50, 0.
    std::sort(
        list.begin(), list.end(), [](const Grade &a, const Grade &b) { return a.min > b.min; });
    return list;
}

// The reading order decides which fault is reported first: format, id, revision, title, briefing,
// time limit, end_when, criteria, start, events, grading, then unknown keys in grading, then at
// the top level.
Exercise exercise(const toml::table &root, const QString &path)
{
    // A field missing at the top is reported at the file's first line.
    Fields f(root, 1, {});
    Exercise e;
    e.path = path;
    const toml::node &format = f.required("format");
    // A format that is not text gives nullopt, which does not equal Format, so it is refused as
    // well.
    if (format.value<std::string_view>() != Format)
        refuse(lineOf(format), u"format: \"rbu-exercise/1\" expected"_s);
    e.id = f.nonEmptyText("id");
    const toml::node &revision = f.required("revision");
    const auto *number = revision.as_integer();
    // Only an integer from 1 is accepted; a float such as 2.0 is refused.
    if (!number || number->get() < 1)
        refuse(lineOf(revision), u"revision: a whole number from 1 expected"_s);
    e.revision = number->get();
    e.title = f.nonEmptyText("title");
    e.briefing = f.text("briefing");
    e.timeLimitS = f.positive("time_limit_s");
    if (f.optional("end_when"))
        e.endWhen = f.condition("end_when");
    const toml::node &criteria = f.required("criterion");
    const toml::array *list = criteria.as_array();
    if (!list || !list->is_array_of_tables() || list->empty())
        refuse(lineOf(criteria), u"criterion: [[criterion]] tables expected"_s);
    for (const toml::node &item : *list) {
        Criterion c = criterion(item);
        // A duplicate is reported at the second criterion's id. as_table and get("id") are
        // non-null here because criterion already required both.
        if (std::any_of(e.criteria.begin(), e.criteria.end(),
                [&c](const Criterion &o) { return o.id == c.id; }))
            refuse(lineOf(*item.as_table()->get("id")),
                u"criterion: a second criterion \""_s + sim::printable(c.id) + u'"');
        e.criteria.push_back(std::move(c));
    }
    if (const toml::node *start = f.optional("start"))
        e.start = startConditions(*start, path);
    if (const toml::node *events = f.optional("event")) {
        const toml::array *eventList = events->as_array();
        if (!eventList || !eventList->is_array_of_tables())
            refuse(lineOf(*events), u"event: [[event]] tables expected"_s);
        for (const toml::node &item : *eventList)
            e.events.push_back(exerciseEvent(item));
    }
    const toml::node &grading = f.required("grading");
    const toml::table *gradingTable = grading.as_table();
    if (!gradingTable)
        refuse(lineOf(grading), u"grading: a table [grading] expected"_s);
    Fields g(*gradingTable, lineOf(grading), u"grading: "_s);
    e.passPercent = g.percent("pass_percent");
    e.grades = grades(g);
    // Unknown keys in grading are reported before unknown keys at the top level.
    g.refuseUnknown();
    f.refuseUnknown();
    return e;
}

} // namespace

// The inverse of press: builds the text that press would read back as the same press.
QString Press::text() const
{
    switch (kind) {
    case Kind::Click:
        return u"click "_s + name;
    case Kind::DoubleClick:
        return u"dblclick "_s + name;
    case Kind::NotDelivered:
        break;
    }
    return u"not-delivered"_s;
}

// For example "set CmntLavel[1] 30", in the form the runner's set command takes.
QString Setting::command() const { return u"set %1 %2"_s.arg(field).arg(value); }

// Every point value is above 0 and a read exercise has at least one criterion, so the total is
// positive.
double Exercise::maxPoints() const
{
    double sum = 0;
    for (const Criterion &c : criteria)
        sum += c.points;
    return sum;
}

// Example with 85→"5", 50→"3", 0→"2": 60% gives "3", while a failed critical criterion, or a
// percent below every min, gives the lowest-min mark "2". A read exercise always has grades, so
// the empty result only comes from an Exercise built elsewhere.
QString Exercise::mark(double percent, bool criticalFailed) const
{
    if (grades.empty())
        return {};
    if (criticalFailed)
        return grades.back().mark;
    for (const Grade &g : grades)
        if (percent >= g.min)
            return g.mark;
    return grades.back().mark;
}

QString ExerciseError::message(const QString &path) const
{
    return line > 0 ? u"%1:%2: %3"_s.arg(path).arg(line).arg(what) : path + u": "_s + what;
}

std::variant<Exercise, ExerciseError> parseExercise(const QByteArray &text, const QString &path)
{
    try {
        // The path is passed to toml++ as the source name; a syntax error is caught below with its
        // line.
        const toml::table root = toml::parse(
            std::string_view(text.constData(), std::size_t(text.size())), path.toStdString());
        return exercise(root, path);
    } catch (const toml::parse_error &e) {
        return ExerciseError{e.source().begin.line, QString::fromUtf8(e.description())};
    } catch (const Refusal &r) {
        return r.error;
    }
}

std::variant<Exercise, ExerciseError> readExercise(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ExerciseError{0, u"cannot be read: "_s + file.errorString()};
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return ExerciseError{0, u"cannot be read: "_s + file.errorString()};
    return parseExercise(text, path);
}

} // namespace rbu::grade
