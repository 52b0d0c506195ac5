namespace FenraEngine
{
    // Audio classes scripts can hold; their members come with the audio code.

    public class AudioSource : Behaviour
    {
    }
}
