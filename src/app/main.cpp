#include "app/application.h"

int main(int argc, char **argv)
{
    lirana::Application app(argc, argv);
    return 0;
}
