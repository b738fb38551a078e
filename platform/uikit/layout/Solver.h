#pragma once
// An incremental linear-constraint solver of the Cassowary kind: required and prioritised linear
// equalities and inequalities over variables, with edit variables for suggested values. Strengths are
// ranked, not weighed: the errors of one strength only count among the solutions that are best for every
// stronger one. The view layout resolves frames with it, so that heights and positions can be read back as
// on the phone.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace layout {

// A named unknown. Copies share one value.
class Variable {
  public:
    explicit Variable(std::string name = {});
    const std::string& name() const { return data_->name; }
    double value() const { return data_->value; }
    void setValue(double value) { data_->value = value; }
    bool operator<(const Variable& other) const { return data_.get() < other.data_.get(); }
    bool operator==(const Variable& other) const { return data_ == other.data_; }

  private:
    struct Data {
        std::string name;
        double value = 0;
    };
    std::shared_ptr<Data> data_;
};

struct Term {
    Variable variable;
    double coefficient = 1;
};

// constant + sum of coefficient * variable.
class Expression {
  public:
    Expression(double constant = 0) : constant_(constant) {}
    Expression(const Variable& v) : terms_{{v, 1}} {}
    Expression(Term t) : terms_{std::move(t)} {}
    const std::vector<Term>& terms() const { return terms_; }
    double constant() const { return constant_; }
    double value() const;

    Expression& operator+=(const Expression& other);
    Expression& operator*=(double factor);

  private:
    std::vector<Term> terms_;
    double constant_ = 0;
};

Expression operator+(Expression a, const Expression& b);
Expression operator-(Expression a, const Expression& b);
Expression operator*(Expression a, double factor);
Expression operator*(double factor, Expression a);
Expression operator-(Expression a);

// Any value below `required` names a rank of its own; these are common ones.
namespace strength {
constexpr double required = 1001001000.0;
constexpr double strong = 1000000.0;
constexpr double medium = 1000.0;
constexpr double weak = 1.0;
}  // namespace strength

enum class Relation { LessOrEqual, Equal, GreaterOrEqual };

// expression (relation) 0, with a strength; identity is the object, copies share it.
class Constraint {
  public:
    Constraint(const Expression& lhs, Relation relation, const Expression& rhs,
               double strength = strength::required);
    const Expression& expression() const { return data_->expression; }
    Relation relation() const { return data_->relation; }
    double strength() const { return data_->strength; }
    bool isRequired() const { return data_->strength >= strength::required; }
    bool operator<(const Constraint& other) const { return data_.get() < other.data_.get(); }
    bool operator==(const Constraint& other) const { return data_ == other.data_; }

  private:
    struct Data {
        Expression expression;
        Relation relation;
        double strength;
    };
    std::shared_ptr<Data> data_;
};

class UnsatisfiableConstraint : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Solver {
  public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // Throws UnsatisfiableConstraint, leaving the solver as it was, when a required constraint cannot hold
    // with the ones already added.
    void addConstraint(const Constraint& constraint);
    void removeConstraint(const Constraint& constraint);
    bool hasConstraint(const Constraint& constraint) const;

    void addEditVariable(const Variable& variable, double strength);
    void removeEditVariable(const Variable& variable);
    bool hasEditVariable(const Variable& variable) const;
    void suggestValue(const Variable& variable, double value);

    // Writes the solution into the variables.
    void updateVariables();
    void reset();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace layout
