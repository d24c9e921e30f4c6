#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Inherited {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Inherited {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::faultline::__private21::AsDisplay as _;
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Inherited::First(_0) => match (_0.as_display(),) {
                (__display0,) => ::core::write!(__formatter, "failed with {__display0}")
            },
            Inherited::Second(_0) => match (_0.as_display(),) {
                (__display0,) => ::core::write!(__formatter, "failed with {__display0}")
            },
            Inherited::Own {} => __formatter.write_str("its own"),
        }
    }
}

