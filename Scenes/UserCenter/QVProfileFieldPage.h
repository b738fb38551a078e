#pragma once
// What the nickname, sex and age pages share: the red "确定" button at the right of the navigation bar,
// the title look, and the save sequence. A change goes to the user service's /tovik/modifyuser; only when
// the service accepts it is the field written into the stored record, the play history reloaded and the
// page closed. A refusal shows the service's message and leaves the stored record as it was; a reply that
// never came shows nothing, and so does one that comes after the session of the tap ended (a test the
// profile page's head picture shares).

#include <functional>
#include <memory>
#include <string>

#include "App/API/QVGetBaseRequest.h"
#include "platform/uikit/UIViewController.h"

class QVUpdataUserinfoRequest;
class UIButton;
struct QVUserinfoModel;

namespace profile_field {

// The confirm button, put into the page's right bar items after a fixed space of -6.
std::shared_ptr<UIButton> addConfirmButton(UIViewController& page, const std::weak_ptr<void>& target,
                                           std::function<void(UIButton&)> action);

struct Change {
    QVParams parameters;
    // Writes the changed field into the record read at the tap.
    std::function<void(QVUserinfoModel&)> write;
    std::string successToast;
    // Run on success before the page closes (the nickname page puts the keyboard away).
    std::function<void()> beforeClose;
};

// Cancels the request in `slot`, then sends `change` and keeps the new request there. `button`, when
// given, takes no touches until the reply or the error came.
void send(std::shared_ptr<QVUpdataUserinfoRequest>& slot, Change change,
          const std::weak_ptr<UIViewController>& page, const std::shared_ptr<UIButton>& button);

// Whether the session whose record was `then` is over (a forced logout, another login): a reply to a
// request sent in it is about a record that is gone, and writing it back would bring back a dead token.
// No record then: there was no session to end.
bool sessionEnded(const std::shared_ptr<QVUserinfoModel>& then);

}  // namespace profile_field
