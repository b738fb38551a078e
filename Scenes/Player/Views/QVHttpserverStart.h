#pragma once
// The probe a page sends before it plays a downloaded HLS copy: a plain GET of the copy's local playlist on
// the local file server, whose caller sets `urlHeader` to that full address. An error in the completion
// means the server does not answer; the reply text is the model otherwise.

#include "App/API/QVGetBaseRequest.h"

class QVHttpserverStart : public QVGetBaseRequest {};
