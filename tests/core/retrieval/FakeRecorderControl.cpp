/*
 * Both calls log their name, then fail or answer as the fake's fields say.
 */
#include "tests/core/retrieval/FakeRecorderControl.h"

#include "core/base/NumberedError.h"

void FakeRecorderControl::storeTestToFile(long& code) {
    calls.push_back("StoreTestToFile");
    if (duringStore) {
        // The hook runs before any throw, so a test can act while a store is in progress.
        duringStore();
    }
    if (throwOnStore) {
        throw NumberedError(ErrorNumber::SubscriptOutOfRange, "Test", "broken");
    }
    if (storeCode != 0) {
        code = storeCode;
    }
}

void FakeRecorderControl::setForProgram() {
    calls.push_back("SetForProgram");
    if (throwOnProgram) {
        throw NumberedError(ErrorNumber::RecorderNotFound, "QuenloII_USB", "QuenloII not found");
    }
}
