#pragma once
// The seven statistics records, one per kind of event the statistics server counts. A record fills every
// field when it is made (constants, "-" placeholders, the user, event id and time stamps); its fields, named
// as the server's query keys, go out in one GET with the caller's parameters laid over them.

#include <optional>
#include <string>

#include "Scenes/Stat/Serializable.h"

// Process-wide values computed once, at the first record (or the first tracker app record), never again.
struct QVStatRecordConstants {
    // The device identifier; "-" on a device that has none.
    std::string deviceId;
    // The main screen's height and width in points, "%d_%d".
    std::string screen;
    // "0" when a logged-in user was stored at that first use, else "1".
    std::string userAtStart;

    static const QVStatRecordConstants& shared();
};

// The user a record names: the stored logged-in user's numeric id, "-" without one. Never the login token,
// which is a credential.
std::string statRecordUserId();
// "0" while a logged-in user is stored, "1" otherwise.
std::string statRecordLoginFlag();
// Milliseconds since 1970 as the event id writes them: at most 15 significant digits, and ".0" added when
// the text has neither a point nor an exponent.
std::string statEventTimeText(double milliseconds);
// The device id, "_" and the current time in milliseconds.
std::string statEventId();
// "yyyy-MM-dd'T'HH:mm:ss.SSSZ" in UTC, for example "2016-05-04T08:09:10.123+0000".
std::string statActionTime(Serializable::Date when);

// A page shown.
struct QVStatPageExposureItem : Serializable {
    QVStatPageExposureItem();
    Fields fields() const override;

    std::string ver;
    std::string type;
    std::optional<std::string> uid;
    std::string extend;
    std::string cid;
    std::string aid;
    std::string vid;
    std::string aeid;
    std::string pageid;
    std::string ref;
    std::string seid;
    std::string area;
    std::string bucket;
    std::string rank;
    std::string topic_id;
    std::string ranklist_id;
    std::string act_time;
};

// A tap on a list entry: the fields of a page shown, with the arrival code after the user.
struct QVStatPageClickItem : QVStatPageExposureItem {
    QVStatPageClickItem() = default;
    Fields fields() const override;

    std::string acode = "0";
};

// Recommendations shown to the user: a click record whose arrival code says "recommended".
struct QVStatRecommendItem : QVStatPageClickItem {
    QVStatRecommendItem();
};

// One play event of a player.
struct QVStatPlayItem : Serializable {
    QVStatPlayItem();
    Fields fields() const override;

    std::string ver;
    std::string type;
    std::optional<std::string> uid;
    std::string ac;
    std::string timing;
    std::string ut;
    std::string peid;
    std::string cid;
    std::string aid;
    std::string vid;
    std::string live_id;
    std::string vlen;
    std::string retry;
    std::string play_type;
    std::string code_rate;
    std::string pageid;
    std::string ref;
    std::string player_version;
    std::string extend;
    std::string topic_id;
    std::string ranklist_id;
    std::string seid;
};

// A search run.
struct QVStatQueryItem : Serializable {
    QVStatQueryItem();
    Fields fields() const override;

    std::string ver;
    std::string type;
    std::optional<std::string> uid;
    std::string seid;
    std::string sa;
    std::string pos;
    std::string extend;
    std::string kw;
    std::string pn;
    std::string input;
};

// The device and login facts, sent once a launch.
struct QVStatEnvirInfoItem : Serializable {
    QVStatEnvirInfoItem();
    Fields fields() const override;

    std::string ver;
    std::string type;
    std::optional<std::string> uid;
    std::optional<std::string> ilu;
    std::string reso;
    std::string br;
    std::string inu;
};

// A failure a screen reports. `nt` says "WiFi" whatever the network, unless the caller passes its own.
struct QVStatErrorItem : Serializable {
    QVStatErrorItem();
    Fields fields() const override;

    std::string ver;
    std::string type;
    std::optional<std::string> uid;
    std::string errType;
    std::string errcode;
    std::string nt;
    std::string aid;
    std::string vid;
    std::string cid;
    std::string reso;
    std::string br;
    std::string errorProperty;
    std::string topic_id;
    std::string ranklist_id;
    std::string live_id;
    std::string ctime;
    std::string seid;
    std::string peid;
};
