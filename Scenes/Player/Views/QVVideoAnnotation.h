#pragma once
// A marker on the seek bar: a place on the track (0 start, 1 end) and what to do when a drag brings the
// thumb onto it.

#include <functional>
#include <memory>
#include <optional>

class QVVideoAnnotation : public std::enable_shared_from_this<QVVideoAnnotation> {
  public:
    using Arrived = std::function<void(const std::shared_ptr<QVVideoAnnotation>& annotation)>;

    // Must be set before the annotation is given to a bar.
    std::optional<float> position;
    Arrived arrived;
    void setArrived(Arrived callback) { arrived = std::move(callback); }
};

using QVVideoAnnotationPtr = std::shared_ptr<QVVideoAnnotation>;
