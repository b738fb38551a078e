/*
 * Binds the key names of the script's input and output objects to the struct members that hold
 * their values.
 */
#include "stream/JSApiModels.h"

const QVKeyTable<JSApiIn>& JSApiIn::keyTable() {
    // Built on the first call and shared afterwards; the language makes this initialisation
    // thread-safe, and the returned reference stays valid until static destruction.
    static const auto table = QVKeyTable<JSApiIn>()
                                  .bind("requestUrl", &JSApiIn::requestUrl)
                                  .bind("apiContent", &JSApiIn::apiContent)
                                  .bind("jsonParam", &JSApiIn::jsonParam)
                                  .bind("type", &JSApiIn::type);
    return table;
}

const QVKeyTable<JSApiResolution>& JSApiResolution::keyTable() {
    static const auto table = QVKeyTable<JSApiResolution>()
                                  .bind("low", &JSApiResolution::low)
                                  .bind("middle", &JSApiResolution::middle)
                                  .bind("high", &JSApiResolution::high)
                                  .bind("superHigh", &JSApiResolution::superHigh);
    return table;
}

const QVKeyTable<JSApiOut_data>& JSApiOut_data::keyTable() {
    // Both members point to a JSApiResolution, so each format carries its own set of four
    // qualities under the keys bound above.
    static const auto table =
        QVKeyTable<JSApiOut_data>().bind("mp4", &JSApiOut_data::mp4).bind("m3u8", &JSApiOut_data::m3u8);
    return table;
}

const QVKeyTable<JSApiOut>& JSApiOut::keyTable() {
    // The keys are the contract with the script: renaming a member is harmless, changing a string
    // is not.
    static const auto table = QVKeyTable<JSApiOut>()
                                  .bind("state", &JSApiOut::state)
                                  .bind("message", &JSApiOut::message)
                                  .bind("data", &JSApiOut::data);
    return table;
}
