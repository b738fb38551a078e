/*
 * Stores and deletes reservation rows through the default Core Data context, keyed by the
 * programme's id.
 */
#include "Scenes/Live/QVOrderItem.h"

#include "App/API/Models/OrderItem.h"
#include "platform/coredata/CoreDataStack.h"
#include "platform/coredata/ManagedObjectContext.h"
#include "platform/coredata/Predicate.h"

bool QVOrderItem::addToDB() const {
    auto context = CoreDataStack::defaultContext();
    // Looking the id up before creating keeps ids unique, as nothing is inserted for a stored one.
    if (!context || context->findFirst<OrderItem>(Predicate::equals("id", id))) {
        return false;
    }
    auto row = context->create<OrderItem>();
    row->setId(id);
    row->setJson(json);
    return context->saveAndWait();
}

void QVOrderItem::removeFromDB() const {
    auto context = CoreDataStack::defaultContext();
    if (!context) {
        return;
    }
    if (auto row = context->findFirst<OrderItem>(Predicate::equals("id", id))) {
        context->deleteObject(row);
    }
}
