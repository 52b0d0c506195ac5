using FenraEngine;

// Fills the scene benchmark's field: in its Start, count active copies of the prefab in rows of columns, one unit
// apart, centred on the origin, each told the field's half width so that it turns back at the field's edge.
public class BenchSpawner : MonoBehaviour
{
    public GameObject prefab;
    public int count = 1000;
    public int columns = 50;

    private void Start()
    {
        int rows = (count + columns - 1) / columns;
        for (int i = 0; i < count; ++i)
        {
            Vector3 at = new Vector3(i % columns - 0.5f * columns, 0, i / columns - 0.5f * rows);
            GameObject copy = (GameObject)Instantiate(prefab, at, Quaternion.identity);
            copy.GetComponent<BenchMover>().halfWidth = 0.5f * columns;
            copy.active = true;
        }
    }
}
