using FenraEngine;

// Each touch that begins casts a ray from this camera through its point and logs the object it hit.
public class TouchRaycaster : MonoBehaviour
{
    public float rayLength = 100;

    private void Update()
    {
        for (int i = 0; i < Input.touchCount; ++i)
        {
            Touch touch = Input.GetTouch(i);
            if (touch.phase == TouchPhase.Began)
                Cast(touch.position);
        }
    }

    private void Cast(Vector2 point)
    {
        Ray ray = GetComponent<Camera>().ScreenPointToRay(new Vector3(point.x, point.y, 0));
        RaycastHit hit;
        if (Physics.Raycast(ray, out hit, rayLength))
            Debug.Log("touch hit " + hit.collider.gameObject.name);
        else
            Debug.Log("touch hit nothing");
    }
}
