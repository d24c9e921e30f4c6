#[allow(unused_qualifications)]
#[automatically_derived]
impl <T, U> ::faultline::__private21::Error for Shared<T, U> where Self: ::core::fmt::Debug + ::core::fmt::Display {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl <T, U> ::core::fmt::Display for Shared<T, U> where T: ::core::fmt::Display, U: ::core::fmt::Debug {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::faultline::__private21::AsDisplay as _;
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Shared::A(_0) => match (_0.as_display(),) {
                (__display0,) => ::core::write!(__formatter, "{__display0}")
            },
            Shared::B(_0) => match (_0.as_display(),) {
                (__display0,) => ::core::write!(__formatter, "again {__display0}")
            },
            Shared::C(_0, _1) => match (_0, _1.as_display(),) {
                (__field0, __display1,) => ::core::write!(__formatter, "{__field0:?} {__display1}")
            },
        }
    }
}

