using FenraEngine;

// A point light that exists for a moment: about 0.05 s and one frame more.
public class LightFlash : MonoBehaviour
{
    private const float Lifetime = 0.05f;

    private float flashAge;

    /// A flash of the colour and range at the position.
    public static LightFlash Spawn(Vector3 position, Color colour, float range)
    {
        GameObject flash = new GameObject(GameConstants.FlashObjectName);
        Light light = flash.AddComponent<Light>();
        light.type = LightType.Point;
        light.color = colour;
        light.range = range;
        flash.transform.position = position;
        return flash.AddComponent<LightFlash>();
    }

    private void Update()
    {
        if (flashAge > Lifetime)
            Destroy(gameObject);
        flashAge += Time.deltaTime;
    }
}
