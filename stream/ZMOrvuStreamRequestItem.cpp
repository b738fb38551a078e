/*
 * Binds the JSON keys of the reply to the members of its three record types, by pointer to member.
 * The tables nest as the types do: the reply's `data` holds entries, and each entry's `infos`
 * holds the address records. Each table is a function-local static, built on the first call and
 * handed out by reference from then on, so the callers share one table per type.
 */
#include "stream/ZMOrvuStreamRequestItem.h"

const QVKeyTable<ZMOrvuStreamRequestItem_data_infos>& ZMOrvuStreamRequestItem_data_infos::keyTable() {
    using M = ZMOrvuStreamRequestItem_data_infos;
    static const auto table = QVKeyTable<M>()
                                  .bind("backUrl0", &M::backUrl0)
                                  .bind("backUrl1", &M::backUrl1)
                                  .bind("mainUrl", &M::mainUrl)
                                  .bind("vtype", &M::vtype);
    return table;
}

const QVKeyTable<ZMOrvuStreamRequestItem_data>& ZMOrvuStreamRequestItem_data::keyTable() {
    using M = ZMOrvuStreamRequestItem_data;
    static const auto table =
        QVKeyTable<M>().bind("imgprefix", &M::imgprefix).bind("mmsid", &M::mmsid).bind("infos", &M::infos);
    return table;
}

const QVKeyTable<ZMOrvuStreamRequestItem>& ZMOrvuStreamRequestItem::keyTable() {
    using M = ZMOrvuStreamRequestItem;
    static const auto table = QVKeyTable<M>().bind("status", &M::status).bind("data", &M::data);
    return table;
}
