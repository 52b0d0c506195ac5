namespace FenraPlayerTests
{
    // The same filter under a script of its own, so a scene can give it an earlier execution order than the
    // plain one: filters of a lower order see the picture first.
    public class EarlyMaterialFilter : MaterialFilter
    {
    }
}
