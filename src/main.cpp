// Entry point of Tolvane. The application object is made and run here once the
// shell provides it; until then the program starts and exits cleanly.
int main(int, char**)
{
    return 0;
}
