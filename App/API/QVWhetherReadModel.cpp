/*
 * Keeps the listened ids as one array in the user defaults, which addItem rewrites as a whole and
 * judgeWhetherRead searches from front to back.
 */
#include "App/API/QVWhetherReadModel.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/foundation/UserDefaults.h"

void QVWhetherReadModel::addItem(std::int64_t commentId) {
    if (commentId == 0) {
        return;
    }
    auto defaults = UserDefaults::standardUserDefaults();
    std::vector<std::int64_t> ids{commentId};
    if (auto stored = defaults->integerArrayForKey(readKey)) {
        // The set removes duplicates and sorts: with 9 and 4 stored, adding 4 writes 4, 9.
        std::set<std::int64_t> unique(stored->begin(), stored->end());
        unique.insert(commentId);
        ids.assign(unique.begin(), unique.end());
    }
    defaults->setIntegerArray(ids, readKey);
    defaults->synchronize();
}

bool QVWhetherReadModel::judgeWhetherRead(std::int64_t commentId) {
    auto stored = UserDefaults::standardUserDefaults()->integerArrayForKey(readKey);
    return stored && std::find(stored->begin(), stored->end(), commentId) != stored->end();
}
