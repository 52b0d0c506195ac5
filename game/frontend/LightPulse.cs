using FenraEngine;

// Swings a light's colour: it eases towards the pulse colour for 4 s (at speed 1), then back towards its own
// colour for 4 s, and so on. Runs on the game clock.
public class LightPulse : MonoBehaviour
{
    private const float PhaseLength = 4.0f;

    public Color pulseColor;
    public float speed = 1.0f;

    private Color baseColor;
    private Color currentColor;
    private Color targetColor;
    private float phaseTime;
    private bool nextToPulse;

    private void Awake()
    {
        useGUILayout = false;
    }

    private void Start()
    {
        if (light != null)
            baseColor = light.color;
        currentColor = baseColor;
        targetColor = pulseColor;
    }

    private void Update()
    {
        float delta = Time.deltaTime;
        if (phaseTime < PhaseLength)
        {
            phaseTime += delta * speed;
            currentColor = Color.Lerp(currentColor, targetColor, delta * speed);
            if (light != null)
                light.color = currentColor;
            return;
        }
        // The phase is over: turn round, keeping the colour this frame.
        targetColor = nextToPulse ? pulseColor : baseColor;
        phaseTime = 0.0f;
        nextToPulse = !nextToPulse;
    }
}
