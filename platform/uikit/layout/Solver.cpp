/*
 * Solves linear layout constraints incrementally with the simplex method, keeping a tableau in
 * which each basic symbol is written as a constant plus multiples of non-basic ones. Adding a
 * constraint turns it into a row over the current tableau, picks a symbol to make basic,
 * substitutes it everywhere and re-optimizes the objective of error symbols. Removing one pivots
 * its marker out of the tableau through the tag saved when it was added. Suggesting a value for an
 * edit variable only shifts constants, then repairs rows that went negative with the dual simplex.
 * Results reach the variables only when updateVariables is called.
 */
#include "platform/uikit/layout/Solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace layout {

Variable::Variable(std::string name) : data_(std::make_shared<Data>()) {
    data_->name = std::move(name);
}

// Reads the values currently stored in the variables, so after a change to the solver it gives the
// old result until updateVariables has run.
double Expression::value() const {
    double result = constant_;
    for (const auto& term : terms_) {
        result += term.coefficient * term.variable.value();
    }
    return result;
}

Expression& Expression::operator+=(const Expression& other) {
    // Terms are appended without merging, so one variable may occur several times; createRow adds
    // the coefficients up when it inserts them into a row.
    terms_.insert(terms_.end(), other.terms_.begin(), other.terms_.end());
    constant_ += other.constant_;
    return *this;
}

Expression& Expression::operator*=(double factor) {
    for (auto& term : terms_) {
        // A factor of 0 leaves terms with zero coefficients in the list, which createRow and
        // useVariables both skip.
        term.coefficient *= factor;
    }
    constant_ *= factor;
    return *this;
}

Expression operator+(Expression a, const Expression& b) {
    return a += b;
}
Expression operator-(Expression a, const Expression& b) {
    return a += (-b);
}
Expression operator*(Expression a, double factor) {
    return a *= factor;
}
Expression operator*(double factor, Expression a) {
    return a *= factor;
}
Expression operator-(Expression a) {
    return a *= -1.0;
}

// Both sides are folded into one expression compared with zero: x <= 50 is stored as x - 50 <= 0.
// The strength is clamped, so -1 becomes 0 and anything above required becomes required.
Constraint::Constraint(const Expression& lhs, Relation relation, const Expression& rhs, double strength)
    : data_(
          std::make_shared<Data>(Data{lhs - rhs, relation, std::clamp(strength, 0.0, strength::required)})) {}

namespace {

// Absolute tolerance for treating a coefficient or constant as zero; it absorbs the rounding that
// repeated pivots build up.
constexpr double kEpsilon = 1.0e-8;
bool nearZero(double value) {
    return std::fabs(value) < kEpsilon;
}

// The type decides what pivoting may do. External symbols stand for variables and may take any
// sign; Slack and Error must stay at or above zero; a Dummy marks a required equality and must
// stay zero, so it is never chosen to enter while optimizing. Invalid means no symbol was found.
enum class SymbolType { Invalid, External, Slack, Error, Dummy };

struct Symbol {
    std::uint64_t id = 0;
    SymbolType type = SymbolType::Invalid;
    // Order and identity rest on the id alone, so maps iterate symbols in order of creation and
    // ties in the pivot choices go to the oldest one.
    bool operator<(const Symbol& other) const { return id < other.id; }
    bool valid() const { return type != SymbolType::Invalid; }
};

// constant + sum of coefficient * symbol, kept without zero cells.
struct Row {
    explicit Row(double c = 0) : constant(c) {}
    double constant;
    std::map<Symbol, double> cells;

    double add(double value) { return constant += value; }
    void insert(const Symbol& symbol, double coefficient = 1.0) {
        double& cell = cells[symbol];
        cell += coefficient;
        // Dropping cancelled cells lets the rest of the solver take the presence of a cell to mean
        // a nonzero coefficient.
        if (nearZero(cell)) {
            cells.erase(symbol);
        }
    }
    void insert(const Row& other, double coefficient = 1.0) {
        constant += other.constant * coefficient;
        for (const auto& [symbol, value] : other.cells) {
            insert(symbol, value * coefficient);
        }
    }
    void remove(const Symbol& symbol) { cells.erase(symbol); }
    void reverseSign() {
        constant = -constant;
        for (auto& cell : cells) {
            cell.second = -cell.second;
        }
    }
    // Reads the row as 0 = constant + cells and rewrites it as an expression for `symbol`. The
    // symbol must have a cell here, otherwise the lookup creates a zero and the division gives
    // infinity.
    void solveFor(const Symbol& symbol) {
        double coefficient = -1.0 / cells[symbol];
        cells.erase(symbol);
        constant *= coefficient;
        for (auto& cell : cells) {
            cell.second *= coefficient;
        }
    }
    // Exchanges the two symbols of a row that defines `lhs`. For s = 10 - 2x, inserting s with -1
    // gives 0 = 10 - 2x - s, and solving for x gives x = 5 - 0.5s.
    void solveFor(const Symbol& lhs, const Symbol& rhs) {
        insert(lhs, -1.0);
        solveFor(rhs);
    }
    double coefficientFor(const Symbol& symbol) const {
        auto it = cells.find(symbol);
        return it == cells.end() ? 0.0 : it->second;
    }
    void substitute(const Symbol& symbol, const Row& row) {
        auto it = cells.find(symbol);
        if (it != cells.end()) {
            double coefficient = it->second;
            cells.erase(it);
            insert(row, coefficient);
        }
    }
};

// The objective, one row per strength, strongest first: a weaker row only counts among solutions that are
// equally good for every stronger one, so no amount of weak error outweighs a stronger one, and each row
// keeps coefficients near 1 whatever the strengths are.
struct Objective {
    // Ordered from the greatest strength down; enteringSymbol and compareCosts depend on this
    // order.
    std::map<double, Row, std::greater<double>> levels;

    void substitute(const Symbol& symbol, const Row& row) {
        for (auto& [strength, level] : levels) {
            level.substitute(symbol, row);
        }
    }
    // How much the objective changes per unit of `symbol`, level by level.
    std::vector<double> costOf(const Symbol& symbol) const {
        // A level without the symbol contributes 0, so vectors taken from the same objective have
        // the same length, which compareCosts needs.
        std::vector<double> cost;
        cost.reserve(levels.size());
        for (const auto& [strength, level] : levels) {
            cost.push_back(level.coefficientFor(symbol));
        }
        return cost;
    }
};

// -1, 0 or 1 as `a` is below, equal to (within the tolerance) or above `b`, comparing the stronger levels
// first.
int compareCosts(const std::vector<double>& a, const std::vector<double>& b) {
    // The first level that differs decides: {1, 0} ranks above {0, 100}, because the weaker level
    // is never reached.
    for (size_t i = 0; i < a.size(); ++i) {
        if (!nearZero(a[i] - b[i])) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace

struct Solver::Impl {
    // The symbols createRow made for a constraint. The marker is always set and is what removal
    // pivots out; `other` is set only for constraints that are not required.
    struct Tag {
        Symbol marker;
        Symbol other;
    };
    struct EditInfo {
        Tag tag;
        Constraint constraint;
        // The value last suggested; suggestValue applies only the difference from it.
        double constant;
    };
    struct VariableInfo {
        Symbol symbol;
        // Stays 0 from symbolFor until the constraint has been accepted, which is how forgetUnused
        // recognizes variables that a refused constraint introduced.
        int uses = 0;
    };
    // The rows and objective levels as they were before a tentative addition, each saved when first touched.
    struct Journal {
        std::map<Symbol, std::optional<Row>> rows;
        std::map<double, std::optional<Row>> levels;
    };
    using RowMap = std::map<Symbol, std::unique_ptr<Row>>;

    std::map<Constraint, Tag> constraints;
    // Keyed by basic symbol. A basic symbol must not occur in the cells of any row, which is why
    // createRow expands it and pivot substitutes it.
    RowMap rows;
    std::map<Variable, VariableInfo> vars;
    std::map<Variable, EditInfo> edits;
    // Restricted symbols whose row constant fell below zero, waiting for dualOptimize. Entries may
    // be stale or repeated.
    std::vector<Symbol> infeasible;
    Objective objective;
    // Set only while tryArtificialVariable is minimizing; substitute keeps it in step with the
    // rows.
    std::unique_ptr<Objective> artificial;
    std::optional<Journal> journal;
    // Starts at 1, so no symbol made here shares id 0 with a default Symbol.
    std::uint64_t nextId = 1;

    Symbol make(SymbolType type) { return Symbol{nextId++, type}; }

    Symbol symbolFor(const Variable& variable) {
        auto it = vars.find(variable);
        if (it != vars.end()) {
            return it->second.symbol;
        }
        Symbol symbol = make(SymbolType::External);
        vars.emplace(variable, VariableInfo{symbol, 0});
        return symbol;
    }

    // Must run before a row is changed, created or erased. Only the first call per symbol saves
    // anything, so the journal keeps the state from before the trial; an empty optional records
    // that the row did not exist.
    void touchRow(const Symbol& symbol) {
        if (!journal || journal->rows.count(symbol)) {
            return;
        }
        auto it = rows.find(symbol);
        journal->rows.emplace(symbol, it == rows.end() ? std::nullopt : std::optional<Row>(*it->second));
    }

    void touchLevel(double strength) {
        if (!journal || journal->levels.count(strength)) {
            return;
        }
        auto it = objective.levels.find(strength);
        journal->levels.emplace(strength,
                                it == objective.levels.end() ? std::nullopt : std::optional<Row>(it->second));
    }

    // Puts back every row and objective level the journal saw change.
    void rollBack() {
        for (auto& [symbol, saved] : journal->rows) {
            if (saved) {
                rows[symbol] = std::make_unique<Row>(std::move(*saved));
            } else {
                rows.erase(symbol);
            }
        }
        for (auto& [strength, saved] : journal->levels) {
            if (saved) {
                objective.levels[strength] = std::move(*saved);
            } else {
                objective.levels.erase(strength);
            }
        }
        journal.reset();
        // Entries pushed during the trial refer to row values that have just been undone.
        infeasible.clear();
    }

    // Counts the constraints that use each variable; one no constraint uses any more is forgotten.
    void useVariables(const Constraint& constraint, int delta) {
        // Uses the same zero test as createRow, so adding and removing a constraint count the same
        // terms. A variable occurring twice counts twice in both directions, and once forgotten it
        // is simply not found again.
        for (const auto& term : constraint.expression().terms()) {
            if (nearZero(term.coefficient)) {
                continue;
            }
            auto it = vars.find(term.variable);
            if (it == vars.end()) {
                continue;
            }
            it->second.uses += delta;
            if (it->second.uses <= 0) {
                forget(it);
            }
        }
    }

    // A variable no constraint names: its own row (if basic) defines nothing else.
    void forget(std::map<Variable, VariableInfo>::iterator it) {
        rows.erase(it->second.symbol);
        vars.erase(it);
    }

    // Cleans up after a refused constraint. With x - x >= 5, for example, x gets a symbol although
    // its cell cancels out of the row.
    void forgetUnused(const Constraint& constraint) {
        for (const auto& term : constraint.expression().terms()) {
            auto it = vars.find(term.variable);
            if (it != vars.end() && it->second.uses <= 0) {
                forget(it);
            }
        }
    }

    // Symbols made for the row last created: until that row joins the tableau, no other row holds them.
    std::uint64_t freshFrom = 0;
    bool isFresh(const Symbol& symbol) const { return symbol.id >= freshFrom; }

    // Returns the constraint as 0 = constant + cells, written in non-basic symbols only, and fills
    // `tag`. Error symbols also go straight into the objective. That needs no undoing, because a
    // constraint that is not required always has a symbol chooseSubject can take and so cannot be
    // refused.
    std::unique_ptr<Row> createRow(const Constraint& constraint, Tag& tag) {
        freshFrom = nextId;
        const Expression& expression = constraint.expression();
        auto row = std::make_unique<Row>(expression.constant());
        for (const auto& term : expression.terms()) {
            if (nearZero(term.coefficient)) {
                continue;
            }
            Symbol symbol = symbolFor(term.variable);
            auto it = rows.find(symbol);
            if (it != rows.end()) {
                // A basic variable is replaced by its row, since a new row may only mention
                // non-basic symbols.
                row->insert(*it->second, term.coefficient);
            } else {
                row->insert(symbol, term.coefficient);
            }
        }
        double strength = constraint.strength();
        bool required = constraint.isRequired();
        switch (constraint.relation()) {
            case Relation::LessOrEqual:
            case Relation::GreaterOrEqual: {
                // The slack takes up the distance to the limit: x - 50 <= 0 becomes x - 50 + slack
                // = 0, and the opposite relation subtracts the slack instead. The error has the
                // opposite sign, so it can cover a violation at a cost in the objective.
                double coefficient = constraint.relation() == Relation::LessOrEqual ? 1.0 : -1.0;
                Symbol slack = make(SymbolType::Slack);
                tag.marker = slack;
                row->insert(slack, coefficient);
                if (!required) {
                    Symbol error = make(SymbolType::Error);
                    tag.other = error;
                    row->insert(error, -coefficient);
                    objective.levels[strength].insert(error, 1.0);
                }
                break;
            }
            case Relation::Equal:
                if (!required) {
                    Symbol plus = make(SymbolType::Error);
                    Symbol minus = make(SymbolType::Error);
                    tag.marker = plus;
                    tag.other = minus;
                    // Gives expression = plus - minus, so the deviation in either direction is a
                    // nonnegative symbol with cost 1. suggestValue relies on these signs.
                    row->insert(plus, -1.0);
                    row->insert(minus, 1.0);
                    Row& level = objective.levels[strength];
                    level.insert(plus, 1.0);
                    level.insert(minus, 1.0);
                } else {
                    Symbol dummy = make(SymbolType::Dummy);
                    tag.marker = dummy;
                    row->insert(dummy);
                }
                break;
        }
        // With a constant of at least zero, solving for a symbol with a negative coefficient gives
        // that symbol a value of at least zero: 0 = 10 - s yields s = 10. An artificial variable
        // also has to start out nonnegative.
        if (row->constant < 0.0) {
            row->reverseSign();
        }
        return row;
    }

    // A variable no other row mentions yet makes the cheapest subject: nothing needs substituting.
    Symbol chooseSubject(const Row& row, const Tag& tag) const {
        // Variables come first because their sign is unrestricted. A fresh one wins at once;
        // otherwise the oldest is taken.
        Symbol external;
        for (const auto& cell : row.cells) {
            if (cell.first.type == SymbolType::External) {
                if (isFresh(cell.first)) {
                    return cell.first;
                }
                if (!external.valid()) {
                    external = cell.first;
                }
            }
        }
        if (external.valid()) {
            return external;
        }
        for (const Symbol& candidate : {tag.marker, tag.other}) {
            // The negative coefficient matters because the row constant is nonnegative: only then
            // does the symbol start at a value its type allows.
            if ((candidate.type == SymbolType::Slack || candidate.type == SymbolType::Error) &&
                row.coefficientFor(candidate) < 0.0) {
                return candidate;
            }
        }
        return Symbol{};
    }

    static bool allDummies(const Row& row) {
        for (const auto& cell : row.cells) {
            if (cell.first.type != SymbolType::Dummy) {
                return false;
            }
        }
        return true;
    }

    static Symbol anyPivotableSymbol(const Row& row) {
        for (const auto& cell : row.cells) {
            if (cell.first.type == SymbolType::Slack || cell.first.type == SymbolType::Error) {
                return cell.first;
            }
        }
        return Symbol{};
    }

    void substituteInRows(const Symbol& symbol, const Row& row) {
        for (auto& [rowSymbol, rowValue] : rows) {
            if (!rowValue->cells.count(symbol)) {
                continue;
            }
            touchRow(rowSymbol);
            rowValue->substitute(symbol, row);
            // Variables may be negative, so only the other symbols are queued for repair.
            if (rowSymbol.type != SymbolType::External && rowValue->constant < 0.0) {
                infeasible.push_back(rowSymbol);
            }
        }
    }

    // With `onlyObjective`, the symbol is known to be in no row.
    void substitute(const Symbol& symbol, const Row& row, bool onlyObjective = false) {
        if (!onlyObjective) {
            substituteInRows(symbol, row);
        }
        for (auto& [strength, level] : objective.levels) {
            if (level.cells.count(symbol)) {
                touchLevel(strength);
                level.substitute(symbol, row);
            }
        }
        if (artificial) {
            artificial->substitute(symbol, row);
        }
    }

    // Makes `entering` basic in place of `leaving`, whose row `it` is.
    void pivot(RowMap::iterator it, const Symbol& entering) {
        // The row is taken out of the map before the substitution, so it is not substituted into
        // itself. `entering` must be the caller's own copy, not a reference to a cell of this row,
        // because solveFor erases that cell. The iterator is invalid afterwards.
        Symbol leaving = it->first;
        touchRow(leaving);
        touchRow(entering);
        std::unique_ptr<Row> row = std::move(it->second);
        rows.erase(it);
        row->solveFor(leaving, entering);
        substitute(entering, *row);
        rows[entering] = std::move(row);
    }

    // A symbol that improves the objective: a negative cost at some level and none at the stronger ones.
    static Symbol enteringSymbol(const Objective& target) {
        for (auto level = target.levels.begin(); level != target.levels.end(); ++level) {
            for (const auto& cell : level->second.cells) {
                // A named copy: clang before 16 cannot capture a structured binding in the lambda below.
                const Symbol& symbol = cell.first;
                if (symbol.type == SymbolType::Dummy || cell.second >= 0.0) {
                    continue;
                }
                // Raising a symbol that also costs something at a stronger level would trade
                // stronger error for weaker: with +1 at strong and -5 at weak it is skipped.
                bool freeAbove = std::all_of(target.levels.begin(), level, [&](const auto& stronger) {
                    return stronger.second.coefficientFor(symbol) == 0.0;
                });
                if (freeAbove) {
                    return symbol;
                }
            }
        }
        return Symbol{};
    }

    // Finds the restricted row that first reaches zero as `entering` grows. For s1 = 10 - 2x and
    // s2 = 3 - x the limits are 5 and 3, so s2 leaves and s1 stays at 4. Choosing s1 would drive
    // s2 to -2. Returns end when nothing limits the growth.
    RowMap::iterator leavingRow(const Symbol& entering) {
        double ratio = std::numeric_limits<double>::max();
        auto found = rows.end();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (it->first.type == SymbolType::External) {
                continue;
            }
            double coefficient = it->second->coefficientFor(entering);
            if (coefficient < 0.0) {
                double candidate = -it->second->constant / coefficient;
                if (candidate < ratio) {
                    ratio = candidate;
                    found = it;
                }
            }
        }
        return found;
    }

    // Pivots until no symbol improves `target`, which has to be `objective` or `*artificial`:
    // those are the ones substitute updates, and the loop reads the changed costs on each pass.
    void optimize(const Objective& target) {
        for (;;) {
            Symbol entering = enteringSymbol(target);
            if (!entering.valid()) {
                return;
            }
            auto it = leavingRow(entering);
            if (it == rows.end()) {
                throw std::logic_error("layout solver: objective is unbounded");
            }
            pivot(it, entering);
        }
    }

    // Chooses the symbol that lifts a negative row back to zero with the least cost per unit, so
    // the objective stays optimal. For -6 + 2a + 3b with costs 4 and 9 the ratios are 2 and 3, so
    // a enters and b keeps a cost of 9 - 1.5 * 4 = 3; entering b would leave a at -2.
    Symbol dualEnteringSymbol(const Row& row) const {
        Symbol entering;
        std::vector<double> best;
        for (const auto& [symbol, value] : row.cells) {
            if (value > 0.0 && symbol.type != SymbolType::Dummy) {
                std::vector<double> ratio = objective.costOf(symbol);
                for (double& part : ratio) {
                    part /= value;
                }
                if (!entering.valid() || compareCosts(ratio, best) < 0) {
                    best = std::move(ratio);
                    entering = symbol;
                }
            }
        }
        return entering;
    }

    void dualOptimize() {
        while (!infeasible.empty()) {
            Symbol leaving = infeasible.back();
            infeasible.pop_back();
            auto it = rows.find(leaving);
            // An earlier pivot may have repaired this row or made its symbol non-basic, so both
            // are checked again here.
            if (it != rows.end() && !nearZero(it->second->constant) && it->second->constant < 0.0) {
                Symbol entering = dualEnteringSymbol(*it->second);
                if (!entering.valid()) {
                    throw std::logic_error("layout solver: dual optimize failed");
                }
                pivot(it, entering);
            }
        }
    }

    // Adds `row` through an artificial variable; when the row cannot be satisfied, the tableau is put back
    // exactly as it was, so that a refused constraint leaves no trace.
    bool addWithArtificialVariable(const Row& row) {
        // The journal must exist before the first pivot, since touchRow and touchLevel save
        // nothing without it.
        journal.emplace();
        try {
            if (tryArtificialVariable(row)) {
                journal.reset();
                return true;
            }
        } catch (...) {
            rollBack();
            throw;
        }
        rollBack();
        return false;
    }

    // Makes the row the definition of a new symbol and minimizes that symbol. If it reaches zero,
    // the original row holds and the symbol can go; if it stays positive, no allowed values
    // satisfy the constraint. Returning false leaves the tableau changed, so the caller has to
    // roll back.
    bool tryArtificialVariable(const Row& row) {
        Symbol art = make(SymbolType::Slack);
        touchRow(art);
        rows[art] = std::make_unique<Row>(row);
        artificial = std::make_unique<Objective>();
        artificial->levels[0.0] = row;
        optimize(*artificial);
        bool success = nearZero(artificial->levels[0.0].constant);
        artificial.reset();
        if (!success) {
            return false;
        }
        auto it = rows.find(art);
        if (it != rows.end()) {
            // The symbol is still basic but equals zero with no cells left, so the row adds
            // nothing to the tableau.
            if (it->second->cells.empty()) {
                rows.erase(it);
                return true;
            }
            Symbol entering = anyPivotableSymbol(*it->second);
            if (!entering.valid()) {
                return false;
            }
            pivot(it, entering);
        }
        // Now non-basic, the artificial symbol must stay zero for good. Its cells are removed so
        // that no later pivot can raise it again.
        for (auto& entry : rows) {
            if (entry.second->cells.count(art)) {
                touchRow(entry.first);
                entry.second->remove(art);
            }
        }
        for (auto& [strength, level] : objective.levels) {
            if (level.cells.count(art)) {
                touchLevel(strength);
                level.remove(art);
            }
        }
        return true;
    }

    void removeMarkerEffects(const Symbol& marker, double strength) {
        Row& level = objective.levels[strength];
        auto it = rows.find(marker);
        if (it != rows.end()) {
            // The objective holds a basic error through the cells of its row, so the same row is
            // subtracted; a non-basic error is subtracted directly.
            level.insert(*it->second, -1.0);
        } else {
            level.insert(marker, -1.0);
        }
    }
    void removeConstraintEffects(const Constraint& constraint, const Tag& tag) {
        if (tag.marker.type == SymbolType::Error) {
            removeMarkerEffects(tag.marker, constraint.strength());
        }
        if (tag.other.type == SymbolType::Error) {
            removeMarkerEffects(tag.other, constraint.strength());
        }
    }

    // Picks the row to exchange with a non-basic marker. Restricted rows with a negative
    // coefficient come first, smallest limit first, because that keeps the others nonnegative: for
    // a = 6 - 2m and b = 4 - m, a leaves at 3 and b becomes 1 + 0.5a. Next come restricted rows
    // with a positive coefficient, and a variable's row is the last resort.
    RowMap::iterator markerLeavingRow(const Symbol& marker) {
        double r1 = std::numeric_limits<double>::max();
        double r2 = r1;
        auto first = rows.end();
        auto second = rows.end();
        auto third = rows.end();
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            double c = it->second->coefficientFor(marker);
            if (c == 0.0) {
                continue;
            }
            if (it->first.type == SymbolType::External) {
                third = it;
            } else if (c < 0.0) {
                double r = -it->second->constant / c;
                if (r < r1) {
                    r1 = r;
                    first = it;
                }
            } else {
                double r = it->second->constant / c;
                if (r < r2) {
                    r2 = r;
                    second = it;
                }
            }
        }
        if (first != rows.end()) {
            return first;
        }
        if (second != rows.end()) {
            return second;
        }
        return third;
    }
};

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Solver::~Solver() = default;

void Solver::addConstraint(const Constraint& constraint) {
    Impl& s = *impl_;
    if (s.constraints.count(constraint)) {
        throw std::invalid_argument("layout solver: constraint added twice");
    }
    Impl::Tag tag;
    std::unique_ptr<Row> row = s.createRow(constraint, tag);
    Symbol subject = s.chooseSubject(*row, tag);
    // Only markers of required equalities are left, so the constraint repeats or contradicts
    // earlier ones. After x == 10, a second x == 10 leaves constant 0 and is kept with its dummy
    // basic, while x == 12 leaves 2 and is refused.
    if (!subject.valid() && Impl::allDummies(*row)) {
        if (!nearZero(row->constant)) {
            s.forgetUnused(constraint);
            throw UnsatisfiableConstraint("required constraint cannot be satisfied");
        }
        subject = tag.marker;
    }
    if (!subject.valid()) {
        if (!s.addWithArtificialVariable(*row)) {
            s.forgetUnused(constraint);
            throw UnsatisfiableConstraint("required constraint cannot be satisfied");
        }
    } else {
        row->solveFor(subject);
        // A fresh subject occurs in no other row, so only the objective needs updating.
        s.substitute(subject, *row, s.isFresh(subject));
        s.rows[subject] = std::move(row);
    }
    s.constraints.emplace(constraint, tag);
    // Counted only after acceptance, so a refused constraint leaves the use counts alone.
    s.useVariables(constraint, 1);
    s.optimize(s.objective);
}

void Solver::removeConstraint(const Constraint& constraint) {
    Impl& s = *impl_;
    auto found = s.constraints.find(constraint);
    if (found == s.constraints.end()) {
        throw std::invalid_argument("layout solver: unknown constraint");
    }
    Impl::Tag tag = found->second;
    s.constraints.erase(found);
    // Has to come before the pivot below, while the rows still define the error symbols in the
    // terms the objective uses.
    s.removeConstraintEffects(constraint, tag);
    auto it = s.rows.find(tag.marker);
    if (it != s.rows.end()) {
        s.rows.erase(it);
    } else {
        it = s.markerLeavingRow(tag.marker);
        if (it == s.rows.end()) {
            throw std::logic_error("layout solver: failed to find leaving row");
        }
        Symbol leaving = it->first;
        std::unique_ptr<Row> row = std::move(it->second);
        s.rows.erase(it);
        // The marker becomes basic and is substituted everywhere, but its row is not stored again;
        // dropping that row is what removes the constraint.
        row->solveFor(leaving, tag.marker);
        s.substitute(tag.marker, *row);
    }
    s.useVariables(constraint, -1);
    s.optimize(s.objective);
}

bool Solver::hasConstraint(const Constraint& constraint) const {
    return impl_->constraints.count(constraint) > 0;
}

void Solver::addEditVariable(const Variable& variable, double strength) {
    Impl& s = *impl_;
    if (s.edits.count(variable)) {
        throw std::invalid_argument("layout solver: edit variable added twice");
    }
    if (strength >= strength::required) {
        throw std::invalid_argument("layout solver: an edit variable cannot be required");
    }
    // The edit starts as variable == 0, which matches the stored constant 0.0, so the variable is
    // pulled towards 0 until a value is suggested.
    Constraint constraint(Expression(variable), Relation::Equal, Expression(0.0), strength);
    addConstraint(constraint);
    s.edits.emplace(variable, Impl::EditInfo{s.constraints.at(constraint), constraint, 0.0});
}

void Solver::removeEditVariable(const Variable& variable) {
    auto it = impl_->edits.find(variable);
    if (it == impl_->edits.end()) {
        throw std::invalid_argument("layout solver: unknown edit variable");
    }
    // Copied first, because erasing the entry would destroy the constraint that is passed on.
    Constraint constraint = it->second.constraint;
    impl_->edits.erase(it);
    removeConstraint(constraint);
}

bool Solver::hasEditVariable(const Variable& variable) const {
    return impl_->edits.count(variable) > 0;
}

void Solver::suggestValue(const Variable& variable, double value) {
    Impl& s = *impl_;
    auto found = s.edits.find(variable);
    if (found == s.edits.end()) {
        throw std::invalid_argument("layout solver: unknown edit variable");
    }
    Impl::EditInfo& info = found->second;
    double delta = value - info.constant;
    info.constant = value;
    auto it = s.rows.find(info.tag.marker);
    if (it != s.rows.end()) {
        // From variable - constant = plus - minus, raising the constant by delta lowers plus by
        // delta, or raises minus by delta in the case below.
        if (it->second->add(-delta) < 0.0) {
            s.infeasible.push_back(it->first);
        }
        s.dualOptimize();
        return;
    }
    it = s.rows.find(info.tag.other);
    if (it != s.rows.end()) {
        if (it->second->add(delta) < 0.0) {
            s.infeasible.push_back(it->first);
        }
        s.dualOptimize();
        return;
    }
    // Neither error is basic, so the change goes through the plus cells. With x = plus - minus and
    // a limit slack s = 50 - plus + minus, suggesting 100 gives x = 100 and s = -50. The dual step
    // then brings minus in at 50, and x ends at 50 - s = 50.
    for (auto& [symbol, row] : s.rows) {
        double coefficient = row->coefficientFor(info.tag.marker);
        if (coefficient != 0.0 && row->add(delta * coefficient) < 0.0 &&
            symbol.type != SymbolType::External) {
            s.infeasible.push_back(symbol);
        }
    }
    s.dualOptimize();
}

void Solver::updateVariables() {
    for (auto& [variable, info] : impl_->vars) {
        auto it = impl_->rows.find(info.symbol);
        // Map keys are const, so the value is set through a copy, which shares the data block
        // allocated in the constructor. A variable without a row is non-basic and therefore 0.
        Variable target = variable;
        target.setValue(it == impl_->rows.end() ? 0.0 : it->second->constant);
    }
}

void Solver::reset() {
    // Drops all constraints, edits and symbols at once. Variables keep the values last written to
    // them, since the new state does not know them.
    impl_ = std::make_unique<Impl>();
}

}  // namespace layout
