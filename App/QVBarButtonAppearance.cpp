/*
 * Keeps one appearance object for the whole program, made on first use.
 */
#include "App/QVBarButtonAppearance.h"

QVBarButtonAppearance& QVBarButtonAppearance::shared() {
    static QVBarButtonAppearance appearance;
    return appearance;
}
