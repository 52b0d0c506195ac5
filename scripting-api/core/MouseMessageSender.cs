namespace FenraEngine
{
    // Turns the pointer's clicks and hovering into the seven mouse messages to the game objects under it: one
    // channel for screen GUI elements (index 0) and one for colliders (index 1), each remembering what was under
    // the pointer last frame and what the button went down on.
    public sealed class MouseMessageSender
    {
        private struct HitInfo
        {
            public GameObject target;
            public Camera camera;

            public HitInfo(GameObject target, Camera camera)
            {
                this.target = target;
                this.camera = camera;
            }

            // Set only while both its target and its camera are alive.
            public bool IsSet
            {
                get { return target && camera; }
            }

            public static bool Same(HitInfo lhs, HitInfo rhs)
            {
                return lhs.target == rhs.target && lhs.camera == rhs.camera;
            }

            public void Send(string message)
            {
                target.SendMessage(message, null, SendMessageOptions.DontRequireReceiver);
            }
        }

        private static readonly HitInfo[] s_LastHit = { new HitInfo(), new HitInfo() };
        private static readonly HitInfo[] s_MouseDownHit = { new HitInfo(), new HitInfo() };
        // The cameras of the frame's walk, kept from frame to frame so that a frame allocates nothing; grown when
        // there are more cameras, emptied after the walk so that it holds on to none of them.
        private static Camera[] s_Cameras = new Camera[4];

        // The layers a camera's ray never hits: 2, the one that ignores rays.
        private const int kIgnoreRaycastLayerMask = ~(1 << 2);

        // Once per frame, from the engine after the immediate-mode GUI's events: finds what lies under the mouse
        // through every enabled camera in depth order and sends the messages. A later camera's hit takes the place
        // of an earlier one's; a later camera that clears what lies behind it and hits no collider drops the
        // collider channel's hit. A camera's screen GUI layer answers for the GUI channel.
        public static void SendEvents()
        {
            GameObject guiTarget = null;
            Camera guiCamera = null;
            GameObject colliderTarget = null;
            Camera colliderCamera = null;
            Vector3 mouse = Input.mousePosition;
            if (!GUIUtility.mouseUsed)
            {
                int count = Camera.FillAllCameras(s_Cameras);
                if (count > s_Cameras.Length)
                {
                    s_Cameras = new Camera[count];
                    count = Camera.FillAllCameras(s_Cameras);
                }
                for (int c = 0; c < count; c++)
                {
                    Camera camera = s_Cameras[c];
                    if (!camera.pixelRect.Contains(mouse))
                        continue;
                    GUILayer layer = camera.GetComponent<GUILayer>();
                    if (layer != null)
                    {
                        GUIElement element = layer.HitTest(mouse);
                        if (element != null)
                        {
                            guiTarget = element.gameObject;
                            guiCamera = camera;
                        }
                    }
                    if (camera.farClipPlane > 0.0f)
                    {
                        RaycastHit hit;
                        if (Physics.Raycast(camera.ScreenPointToRay(mouse), out hit, camera.farClipPlane,
                                            camera.cullingMask & kIgnoreRaycastLayerMask))
                        {
                            Rigidbody body = hit.rigidbody;
                            colliderTarget = body != null ? body.gameObject : hit.collider.gameObject;
                            colliderCamera = camera;
                            continue;
                        }
                    }
                    CameraClearFlags clear = camera.clearFlags;
                    if (clear == CameraClearFlags.Skybox || clear == CameraClearFlags.SolidColor)
                    {
                        colliderTarget = null;
                        colliderCamera = null;
                    }
                }
                System.Array.Clear(s_Cameras, 0, count);
            }
            DispatchEvents(guiTarget, guiCamera, colliderTarget, colliderCamera, Input.GetMouseButtonDown(0),
                           Input.GetMouseButton(0));
        }

        // One frame's messages for what lies under the pointer now (per channel a target and the camera that saw
        // it, or nulls), given whether the first button went down this frame and whether it is held.
        private static void DispatchEvents(GameObject guiTarget, Camera guiCamera, GameObject colliderTarget,
                                           Camera colliderCamera, bool down, bool held)
        {
            DispatchChannel(0, new HitInfo(guiTarget, guiCamera), down, held);
            DispatchChannel(1, new HitInfo(colliderTarget, colliderCamera), down, held);
        }

        // One channel's messages for what lies under the pointer now in it.
        private static void DispatchChannel(int channel, HitInfo hit, bool down, bool held)
        {
            if (down)
            {
                if (hit.IsSet)
                {
                    s_MouseDownHit[channel] = hit;
                    s_MouseDownHit[channel].Send("OnMouseDown");
                }
            }
            else if (!held)
            {
                if (s_MouseDownHit[channel].IsSet)
                {
                    if (HitInfo.Same(hit, s_MouseDownHit[channel]))
                        s_MouseDownHit[channel].Send("OnMouseUpAsButton");
                    s_MouseDownHit[channel].Send("OnMouseUp");
                    s_MouseDownHit[channel] = new HitInfo();
                }
            }
            else if (s_MouseDownHit[channel].IsSet)
            {
                s_MouseDownHit[channel].Send("OnMouseDrag");
            }

            if (HitInfo.Same(hit, s_LastHit[channel]))
            {
                if (hit.IsSet)
                    hit.Send("OnMouseOver");
            }
            else
            {
                if (s_LastHit[channel].IsSet)
                    s_LastHit[channel].Send("OnMouseExit");
                if (hit.IsSet)
                {
                    hit.Send("OnMouseEnter");
                    hit.Send("OnMouseOver");
                }
            }
            s_LastHit[channel] = hit;
        }
    }
}
