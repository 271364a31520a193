/*
 * Passes the command line to product::product_main and returns its exit code.
 */
#include "product/product.h"

int main(int argc, char** argv) { return product::product_main(argc, argv); }
