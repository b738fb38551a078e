#pragma once
// Interface files stand-in: a registry of builders, one per interface-file name, that make the file's
// top-level views in code, connect their outlets, connect the owner's outlets and call awakeFromNib.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

// An object that takes outlets from an interface file it loads (the file's owner). Outlets arrive by the
// names the file gives them; an owner ignores the names it has no outlet for.
class UINibOwner {
  public:
    virtual ~UINibOwner() = default;
    virtual void setOutlet(const std::string& name, const UIViewPtr& view) {
        (void)name;
        (void)view;
    }
};

class UINib {
  public:
    // Makes the file's top-level views; connects `owner`'s outlets when an owner is given.
    using Builder = std::function<std::vector<UIViewPtr>(UINibOwner* owner)>;

    // Registers (or replaces) the builder of the interface file `name`.
    static void registerBuilder(const std::string& name, Builder builder);
    static bool hasNibNamed(const std::string& name);
    // Null when no builder is registered under `name`.
    static std::shared_ptr<UINib> nibWithNibName(const std::string& name);

    const std::string& name() const { return name_; }
    // A fresh set of the file's top-level views, in the file's order.
    std::vector<UIViewPtr> instantiateWithOwner(UINibOwner* owner) const;

  private:
    UINib(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

    std::string name_;
    Builder builder_;
};

// The bundle's loadNibNamed:owner:: the top-level views of the file, empty when there is no such file.
std::vector<UIViewPtr> loadNibNamed(const std::string& name, UINibOwner* owner = nullptr);

// Registers a builder while static objects are made: `static UINibRegistration reg("Name", builder);`.
struct UINibRegistration {
    UINibRegistration(const std::string& name, UINib::Builder builder) {
        UINib::registerBuilder(name, std::move(builder));
    }
};
