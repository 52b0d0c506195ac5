// The material's colour, unlit, on both faces, depth tested.
Shader "Test/Flat" {
    Properties { _Color ("Color", Color) = (1,1,1,1) }
    SubShader {
        Pass {
            Cull Off
            SetTexture [_MainTex] { constantColor [_Color] combine constant }
        }
    }
}
