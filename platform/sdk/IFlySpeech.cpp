/*
 * Records what the app asks of the speech service and passes supplied results or errors to the
 * recognizer's delegate. The initialisation string and a weak reference to the newest recognizer
 * are shared by the whole process.
 */
#include "platform/sdk/IFlySpeech.h"

#include <algorithm>

namespace {

std::optional<std::string>& speechInitialisation() {
    static std::optional<std::string> params;
    return params;
}

std::weak_ptr<IFlyRecognizerView>& lastRecognizer() {
    static std::weak_ptr<IFlyRecognizerView> recognizer;
    return recognizer;
}

}  // namespace

void IFlySpeechUtility::createUtility(const std::string& params) {
    speechInitialisation() = params;
}

const std::optional<std::string>& IFlySpeechUtility::lastInitialisation() {
    // A reference to the live value: a later createUtility or reset shows through it.
    return speechInitialisation();
}

void IFlySpeechUtility::reset() {
    speechInitialisation().reset();
}

IFlyRecognizerView::IFlyRecognizerView(double, double) {}

std::shared_ptr<IFlyRecognizerView> IFlyRecognizerView::make(double centerX, double centerY) {
    auto recognizer = std::make_shared<IFlyRecognizerView>(centerX, centerY);
    lastRecognizer() = recognizer;
    return recognizer;
}

std::shared_ptr<IFlyRecognizerView> IFlyRecognizerView::lastMade() {
    // Null when no recognizer was made or the newest one has been destroyed.
    return lastRecognizer().lock();
}

void IFlyRecognizerView::setParameter(const std::optional<std::string>& value, const std::string& key) {
    // Removing the key first keeps it listed once, at its latest position: setting A, B, A leaves
    // B, A. A missing value deletes the key, while an empty string is stored.
    order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
    if (!value) {
        parameters_.erase(key);
        return;
    }
    parameters_[key] = *value;
    order_.push_back(key);
}

bool IFlyRecognizerView::start() {
    listening_ = true;
    return true;
}

void IFlyRecognizerView::cancel() {
    listening_ = false;
}

void IFlyRecognizerView::deliverResult(const std::optional<nlohmann::json>& results, bool isLast) {
    // The lock keeps the delegate alive during the call; with no delegate left, the result is
    // dropped.
    if (auto target = delegate_.lock()) {
        target->onResult(results, isLast);
    }
}

void IFlyRecognizerView::deliverError(const std::shared_ptr<Error>& error) {
    if (auto target = delegate_.lock()) {
        target->onError(error);
    }
}
