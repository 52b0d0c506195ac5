// One flat colour per face of the sky box: +z red, -z green, +x blue, -x yellow, +y cyan, -y white.
Shader "Test/SixSky" {
    SubShader {
        Pass { Cull Off SetTexture [_D] { constantColor (1,0,0,1) combine constant } }
        Pass { Cull Off SetTexture [_D] { constantColor (0,1,0,1) combine constant } }
        Pass { Cull Off SetTexture [_D] { constantColor (0,0,1,1) combine constant } }
        Pass { Cull Off SetTexture [_D] { constantColor (1,1,0,1) combine constant } }
        Pass { Cull Off SetTexture [_D] { constantColor (0,1,1,1) combine constant } }
        Pass { Cull Off SetTexture [_D] { constantColor (1,1,1,1) combine constant } }
    }
}
